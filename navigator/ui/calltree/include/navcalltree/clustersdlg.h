// The cluster settings dialog: one row per cluster of the application (in
// which object views its classes' objects carry the cluster's picture, and
// the cluster's colour), the choice between the standard and the alternate
// cluster pictures and the spacing radius of the Cluster View's ellipse.
// OK and Apply store the rows in the clusters' display settings (and in the
// application's settings file at once), the picture choice in the
// navigator profile, move the clusters to a new radius and have the display
// manager renew the pictures of the views concerned.
#pragma once

#include <navdisplay/displaymgr.h>
#include <views/vdialog.h>

#include <memory>
#include <string>
#include <vector>

class ApplicationCluster;
class VFont;

// The Cluster View's side of the radius: the canvas's radius, and setting
// it places the clusters on the new ellipse.
class ClusterSpacing {
public:
    virtual ~ClusterSpacing() = default;
    virtual int radius() const = 0;
    virtual void set_radius_and_place(int radius) = 0;
};

// How many colours a cluster may take: fifteen on a colour screen, five
// greys on a monochrome one.
inline constexpr int kOfferedColours = 15;
inline constexpr int kOfferedGreys = 5;

// Whether the cluster pictures of the tree, reference and object views use
// their alternate forms: read from the navigator profile ("alternate" of
// section "clustersSettings") on first use. A stored value other than 0 or
// 1 names no picture this program has: the built-in (standard) pictures
// are taken and one fault line says so.
int cluster_bitmaps_alternate();
void set_cluster_bitmaps_alternate(int on);
int read_cluster_bitmaps_alternate();
// The radius box's text: its leading decimal digits; none reads as 0.
int radius_from_text(const char *text);

class Clusters : public VDialog {
    V_DECLARE_CLASS(Clusters)
public:
    Clusters();
    // `view` is the Cluster View's window (the dialog's parent), `spacing`
    // its canvas; the settings are borrowed, one row each, in order.
    Clusters(VWindow *view, ClusterSpacing *spacing, DisplayMgr *dm, const char *title,
             std::vector<ApplicationCluster *> settings);
    ~Clusters() override;
    int free() override;
    int enterHit() override;

    void create_controls();
    long use_alternate_bitmaps_click(VObject &);
    long referenceclick(VObject &);
    long creationclick(VObject &);
    long orderedclick(VObject &);
    void colourchanged();
    long okclick(VObject &);
    long applyclick(VObject &);
    long cancelclick(VObject &);
    int savesettings();
    void add_colour(const char *label, int number);
    static int get_use_alternate_bitmaps() { return cluster_bitmaps_alternate(); }
    void save_useAlternateBitmaps();
    // Section "Clusters dialog": the dialog's screen position (100, 100).
    static void getsize(int *x, int *y);
    void savesize();

    // The rows' controls, element k of each belonging to row k.
    std::vector<VTextBox *> names;
    std::vector<VCheckBox *> references, creations, ordereds;
    std::vector<VComboBox *> colours;
    VCheckBox *alternate_box = nullptr;
    VEditBox *radius_box = nullptr;
    VPushButton *ok_button = nullptr, *apply_button = nullptr, *cancel_button = nullptr;
    // What needs redrawing; `changed` when anything does.
    ClusterSettingsChange change;
    bool changed = false;
    int radius_shown = 0;
    // Each offered colour by number: its label and its internal name.
    struct Colour {
        std::string label, name;
    };
    std::vector<Colour> offered;
    // The row frames' first y and step in the row area.
    static constexpr int kFirstRow = 74, kRowStep = 30;
    // The dialog's size, and the options area's height and distance from
    // its bottom edge.
    static constexpr int kWidth = 475, kHeight = 359, kOptionsHeight = 61, kOptionsBottom = 53;

private:
    ClusterSpacing *spacing_ = nullptr;
    DisplayMgr *dm_ = nullptr;
    std::vector<ApplicationCluster *> settings_;
    std::unique_ptr<VFont> font_;
    bool monochrome_ = false;
    void clear_flags();
};

extern VClass ClustersCls;
