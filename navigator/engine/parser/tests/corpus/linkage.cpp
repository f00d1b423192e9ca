// Bindings of a C driver library for C++ callers.
extern "C" {
int drv_open(const char *name);
int drv_close(int fd);
}

extern "C" int drv_ioctl(int fd, int request, void *arg);

struct Registers {
    unsigned short status;
    unsigned short control;
};

typedef struct {
    int unit;
    Registers *regs;
} DeviceInfo;

class Device {
public:
    enum Mode { READ = 1, WRITE = 2 };
    Device(const char *path, Mode mode);
    // Virtual, so deleting the Device pointer that find() returns also runs the derived
    // destructor.
    virtual ~Device();
    int control(int request, void *arg);
    static Device *find(int unit);
protected:
    int fd;
    DeviceInfo info;
};

class SerialDevice : public Device {
public:
    SerialDevice(const char *path) : Device(path, READ), baud(9600) {}
    int set_baud(int rate);
private:
    int baud;
};

Device::Device(const char *path, Mode mode) : fd(drv_open(path)) {
    info.unit = mode;
    info.regs = 0;
}

Device::~Device() {
    drv_close(fd);
}

int Device::control(int request, void *arg) {
    return drv_ioctl(fd, request, arg);
}

// Unit 0 allocates a new SerialDevice on every call, and the caller must delete it; other units
// give null.
Device *Device::find(int unit) {
    return unit == 0 ? new SerialDevice("/dev/tty0") : 0;
}

int SerialDevice::set_baud(int rate) {
    // Stored before the call because control() passes this member's address, not a copy, on to
    // drv_ioctl.
    baud = rate;
    return control(1, &baud);
}
