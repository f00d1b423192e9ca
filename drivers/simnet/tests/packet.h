// IPv4/UDP packets made and checked by the tests' own peers: header and
// UDP checksums, and a payload that says which datagram it is.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace simnet_test {

using Packet = std::vector<uint8_t>;

constexpr size_t kMtu = 1024;              // the driver's largest data unit
constexpr size_t kMaxUdpPayload = kMtu - 20 - 8;

inline uint32_t sumWords(const uint8_t *p, size_t n, uint32_t sum = 0)
{
    for (size_t i = 0; i + 1 < n; i += 2)
        sum += uint32_t(p[i]) << 8 | p[i + 1];
    if (n & 1)
        sum += uint32_t(p[n - 1]) << 8;
    return sum;
}
inline uint16_t foldSum(uint32_t sum)
{
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return uint16_t(~sum);
}

// The payload of datagram `seq` of `len` bytes (len >= 4): its number, then
// bytes that depend on both.
inline Packet payloadFor(uint32_t seq, size_t len)
{
    Packet p(len);
    for (size_t i = 0; i < len; i++)
        p[i] = uint8_t(seq * 131 + i * 7);
    for (size_t i = 0; i < 4 && i < len; i++)
        p[i] = uint8_t(seq >> (24 - 8 * i));
    return p;
}
inline uint32_t seqOf(const uint8_t *p, size_t len)
{
    return len < 4 ? 0xffffffffu : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A complete IPv4/UDP packet, addresses in host order (e.g. 0xC0000201).
inline Packet udpPacket(uint32_t src, uint32_t dst, uint16_t sport, uint16_t dport, const Packet &payload,
                        uint16_t ident)
{
    size_t udpLen = 8 + payload.size(), total = 20 + udpLen;
    Packet p(total, 0);
    p[0] = 0x45;
    p[2] = uint8_t(total >> 8);
    p[3] = uint8_t(total);
    p[4] = uint8_t(ident >> 8);
    p[5] = uint8_t(ident);
    p[6] = 0x40;   // do not fragment
    p[8] = 64;
    p[9] = 17;
    for (int i = 0; i < 4; i++) {
        p[12 + i] = uint8_t(src >> (24 - 8 * i));
        p[16 + i] = uint8_t(dst >> (24 - 8 * i));
    }
    uint16_t hc = foldSum(sumWords(p.data(), 20));
    p[10] = uint8_t(hc >> 8);
    p[11] = uint8_t(hc);
    uint8_t *u = p.data() + 20;
    u[0] = uint8_t(sport >> 8);
    u[1] = uint8_t(sport);
    u[2] = uint8_t(dport >> 8);
    u[3] = uint8_t(dport);
    u[4] = uint8_t(udpLen >> 8);
    u[5] = uint8_t(udpLen);
    if (!payload.empty())
        std::memcpy(u + 8, payload.data(), payload.size());
    uint32_t pseudo = sumWords(p.data() + 12, 8) + 17 + uint32_t(udpLen);
    uint16_t uc = foldSum(sumWords(u, udpLen, pseudo));
    if (uc == 0)
        uc = 0xffff;
    u[6] = uint8_t(uc >> 8);
    u[7] = uint8_t(uc);
    return p;
}

// Checks an IPv4/UDP packet; returns "" when sound, else what is wrong.
// The UDP payload goes to `payload`.
inline std::string checkUdpPacket(const uint8_t *p, size_t n, Packet &payload)
{
    if (n < 28)
        return "shorter than IPv4 and UDP headers";
    if (p[0] != 0x45)
        return "not IPv4 with a 20-byte header";
    if ((size_t(p[2]) << 8 | p[3]) != n)
        return "IP length does not match the packet";
    if (foldSum(sumWords(p, 20)) != 0)
        return "bad IP header checksum";
    if (p[9] != 17)
        return "not UDP";
    const uint8_t *u = p + 20;
    size_t udpLen = size_t(u[4]) << 8 | u[5];
    if (udpLen != n - 20)
        return "UDP length does not match";
    uint32_t pseudo = sumWords(p + 12, 8) + 17 + uint32_t(udpLen);
    if ((u[6] | u[7]) && foldSum(sumWords(u, udpLen, pseudo)) != 0)
        return "bad UDP checksum";
    payload.assign(u + 8, u + udpLen);
    return "";
}

}  // namespace simnet_test
