/*
 * Shares open resource archives by name. RSFiles::access returns the record already held under
 * that name or adds and opens a new one, and each access needs one deaccess; the last of these
 * closes and deletes the record. holders counts the users even when opening failed, while count is
 * 0 for an archive that could not be opened, which makes the get methods return null.
 */
#include "navwidgets/rsfile.h"

#include <navbase/fault.h>
#include <navkit/navkit.h>

#include <cstring>

V_DEFINE_CLASS(RSFile, VObject)

VOrdCollect *RSFiles::collectD = nullptr;
const char *main_data_file = "u30bttn.vrf";

RSFile::RSFile(const char *name_) : name(name_) {}

RSFile::~RSFile()
{
    if (archiver)
        archiver->close();
    delete archiver;
}

bool RSFile::isEqual(const VObject *other) const
{
    auto *o = dynamic_cast<const RSFile *>(other);
    return o && name && o->name && strcmp(name, o->name) == 0;
}

int RSFile::open()
{
    const char *path = fullpath_for_res(name);
    // Opening again drops the earlier archiver, so a record has at most one.
    delete archiver;
    archiver = new VRscArchiver(path);
    if (!archiver->open(2)) {
        report_fault("rsfile", __LINE__, "Failed to open %s", name);
        // One report for the user per archive for the whole run.
        cannot_access_archive(path);
        count = 0;
        return 0;
    }
    count = 1;
    return 1;
}

void RSFile::close()
{
    if (archiver)
        archiver->close();
}

VObject *RSFile::get_dialog(const char *entry, VDialog *into, VClass *cls, VWindow *parent, int flag)
{
    if (!archiver || count == 0)
        return nullptr;
    return archiver->getObject(VString(entry), into, cls, parent, flag);
}

VBitMaps *RSFile::get_bitmap(const char *entry)
{
    if (!archiver || count == 0)
        return nullptr;
    return static_cast<VBitMaps *>(archiver->getObject(VString(entry), nullptr, nullptr, nullptr, 1));
}

RSFile *RSFiles::find(const char *name)
{
    if (!collectD || !name)
        return nullptr;
    // A temporary record with just the name serves as the search key, as isEqual compares names by
    // their text.
    RSFile probe(name);
    return static_cast<RSFile *>(collectD->find(&probe));
}

RSFile *RSFiles::access(const char *name)
{
    if (!collectD)
        collectD = new VOrdCollect;
    if (RSFile *found = find(name)) {
        // A record whose open failed stays unusable (count 0) while held.
        if (found->count > 0)
            found->count++;
        found->holders++;
        return found;
    }
    auto *file = new RSFile(name);
    // Added before it is opened, so a failed open is remembered too and a later access does not
    // try again.
    collectD->add(file);
    file->holders = 1;
    file->open();
    return file;
}

void RSFiles::deaccess(RSFile *file)
{
    // Membership is checked by identity before holders is read, and the order of the tests
    // matters.
    if (!file || !collectD || collectD->indexOfSame(file) < 0 || file->holders <= 0) {
        // The pointer may be stale: name nothing read through it.
        report_fault("rsfile", __LINE__, "deaccess of an archive that is not held");
        return;
    }
    if (file->count > 0)
        file->count--;
    // After two accesses the first deaccess leaves holders at 1 and returns here, with the archive
    // still open for the other user.
    if (--file->holders > 0)
        return;
    file->close();
    collectD->removeSame(file);
    delete file;
}
