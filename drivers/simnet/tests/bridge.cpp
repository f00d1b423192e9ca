#include "bridge.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>
#include <vector>
#include "ddi/dlpi.h"

namespace simnet_test {

void Bridge::start()
{
    stop_ = false;
    stopDown_ = false;
    downT_ = std::thread([this] { downLoop(); });
    upT_ = std::thread([this] { upLoop(); });
}

void Bridge::stopDown()
{
    stopDown_ = true;
    if (downT_.joinable())
        downT_.join();
}

void Bridge::stop()
{
    stop_ = true;
    stopDown_ = true;
    ddi_head_wake(s_);
    if (downT_.joinable())
        downT_.join();
    if (upT_.joinable())
        upT_.join();
}

void Bridge::downLoop()
{
    std::vector<uint8_t> buf(65536);
    while (!stopDown_) {
        struct pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0)
            continue;
        ssize_t n = read(fd_, buf.data(), buf.size());
        if (n <= 0) {
            if (n == 0 || (errno != EINTR && errno != EAGAIN))
                return;
            continue;
        }
        mblk_t *mp = ddi_mkdata(buf.data(), (size_t)n);
        if (mode_ == UnitData) {
            dl_unitdata_req_t req;
            std::memset(&req, 0, sizeof req);
            req.dl_primitive = DL_UNITDATA_REQ;
            req.dl_dest_addr_offset = sizeof req;
            mblk_t *hdr = ddi_mkmsg(M_PROTO, &req, sizeof req);
            hdr->b_cont = mp;
            mp = hdr;
        }
        down_++;
        ddi_write(s_, mp);
    }
}

void Bridge::upLoop()
{
    std::vector<uint8_t> pkt;
    while (!stop_) {
        mblk_t *mp = ddi_head_get(s_, 50);
        if (!mp)
            continue;
        const mblk_t *data = nullptr;
        int type = mp->b_datap->db_type;
        uint32_t prim = 0;
        if (MBLKL(mp) >= 4)
            std::memcpy(&prim, mp->b_rptr, 4);
        if (type == M_DATA) {
            data = mp;
        } else if (type == M_PROTO && prim == DL_UNITDATA_IND && MBLKL(mp) >= sizeof(dl_unitdata_ind_t)) {
            data = mp->b_cont;
            ind_++;
        }
        if (!data) {
            other_++;
            freemsg(mp);
            continue;
        }
        pkt.clear();
        for (; data; data = data->b_cont)
            pkt.insert(pkt.end(), data->b_rptr, data->b_wptr);
        freemsg(mp);
        if (write(fd_, pkt.data(), pkt.size()) == (ssize_t)pkt.size())
            up_++;
        else
            upFailed_++;
    }
}

}  // namespace simnet_test
