// The shared registry of open resource archives: every tool bar and dialog
// that reads pictures or layouts from the same archive shares one open
// archiver, counted by reference.
#pragma once

#include <views/vcollect.h>
#include <views/vdialog.h>
#include <views/vrsc.h>

class RSFile : public VObject {
    V_DECLARE_CLASS(RSFile)
public:
    explicit RSFile(const char *name = nullptr);
    ~RSFile() override;
    RSFile(const RSFile &) = delete;
    RSFile &operator=(const RSFile &) = delete;
    bool isEqual(const VObject *other) const override;

    // The dialog of that name filled into `into` (null when the archive is
    // not open or has no such entry).
    VObject *get_dialog(const char *name, VDialog *into, VClass *cls, VWindow *parent, int flag = 1);
    // A new set of the pictures of that name, the caller's (null when none).
    VBitMaps *get_bitmap(const char *name);
    int open();
    void close();

    const char *name;           // not copied: the caller's text outlives the record
    VRscArchiver *archiver = nullptr;
    int count = 0;              // references while open; 0 when the open failed
    int holders = 0;            // references of every kind, the failed record's too
};

class RSFiles {
public:
    // The shared record of the archive (never null); test `count`: 0 means
    // the archive could not be read.
    static RSFile *access(const char *name);
    // Drops one reference; the last one closes the archive and frees the
    // record. A record that is not held is left alone (a fault line).
    static void deaccess(RSFile *file);
    // The record of that name now registered, or null.
    static RSFile *find(const char *name);
    static VOrdCollect *collectD;
};

// The tool-bar picture archive every tool bar draws from ("u30bttn.vrf",
// "u30bwbtn.vrf" on a one-bit screen).
extern const char *main_data_file;
