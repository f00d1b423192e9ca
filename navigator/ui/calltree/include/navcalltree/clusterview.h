// The Cluster View: the window around the cluster canvas, with the menus
// of the "clusview" description (the colour menu of a cluster, its message
// views, highlighting its classes, deleting it, the cluster settings and
// the name options). One at a time, opened and closed through the display
// manager; its geometry and name options are kept in section "ClusterView"
// of the navigator profile.
#pragma once

#include <navcalltree/clusterdisplay.h>
#include <navcalltree/clustersdlg.h>
#include <navdisplay/displaymgr.h>
#include <navviewbase/appvizoview.h>
#include <navviews/menus.h>

#include <functional>
#include <string>

class ClusterView : public AppVizoView, public ClusterCanvasOwner, public ClusterSpacing {
    V_DECLARE_CLASS(ClusterView)
public:
    // The menu method table by menu number and item id, each entry named as
    // the items of the menu file name their handler.
    static const VizoMenuMethods &menuMethods();
    ClusterView();
    ClusterView(ApplicationDatabase *db, DisplayMgr *dm);
    ~ClusterView() override;

    // Geometry from the profile: (0, 75) and 320 x 400 by default.
    static void getsize(int *x, int *y, int *w, int *h);
    void getsettings() override;
    void savesettings() override;
    void saveprefsettings();

    // ---- menu commands ----
    long exit(VObject *) override;
    // The window manager's Close: the display manager deletes a view it
    // holds (the kit deletes only one it does not).
    bool close() override;
    long m_exit(VObject &) { return exit(nullptr); }
    long expand_names(VObject &) override;
    long full_message_names(VObject &) override;
    // The cluster settings dialog (with Shift and Control: the clusters'
    // pop-ups from the keyboard).
    long settings(VObject &) override;
    // Print... prints the clusters (all, or a part dragged out on the
    // canvas) through the print dialog; Print Setup... chooses the printer.
    long printview(VObject &) override;
    long printsetup(VObject &) override;
    // The Class View brought up with the current cluster's classes as its
    // selection; with Control held they are added to the selection.
    long highlight_classes(VObject &);
    long messagesFrom(VObject &);
    long messagesTo(VObject &);
    long delete_cluster(VObject &);
    long colour0(VObject &) { return setClusterColour(0), 1; }
    long colour1(VObject &) { return setClusterColour(1), 1; }
    long colour2(VObject &) { return setClusterColour(2), 1; }
    long colour3(VObject &) { return setClusterColour(3), 1; }
    long colour4(VObject &) { return setClusterColour(4), 1; }
    long colour5(VObject &) { return setClusterColour(5), 1; }
    long colour6(VObject &) { return setClusterColour(6), 1; }
    long colour7(VObject &) { return setClusterColour(7), 1; }
    long colour8(VObject &) { return setClusterColour(8), 1; }
    long colour9(VObject &) { return setClusterColour(9), 1; }
    long colour10(VObject &) { return setClusterColour(10), 1; }
    long colour11(VObject &) { return setClusterColour(11), 1; }
    long colour12(VObject &) { return setClusterColour(12), 1; }
    long colour13(VObject &) { return setClusterColour(13), 1; }
    long colour14(VObject &) { return setClusterColour(14), 1; }
    // The current cluster takes the colour number (out of the screen's
    // range: 0) and is drawn again in it; the same number changes nothing.
    void setClusterColour(int colour);
    // The labels of the colour menu on a colour or a monochrome screen:
    // item n names the colour that number n draws.
    static std::vector<std::string> colour_labels(bool monochrome);

    // ---- the canvas's side ----
    bool stopped() const override { return halted || completed_; }
    void popupat(ClusterDisplayObject *node, int x, int y) override;
    void enablemenus() override;
    void disablemenus();
    // The clusters asked for again and drawn anew.
    void recreateDisplay();
    // The cluster settings dialog on every cluster's settings, run modal.
    void open_settings_dialog();
    // The settings dialog while it runs.
    Clusters *dialog = nullptr;

    // ---- run states ----
    void run() override;
    void step() override;

    ClusterDisplay *canvas = nullptr;
    // The display manager's entry for this view, told of an exit.
    DisplayView *entry = nullptr;
    // ---- the settings dialog's side: the canvas's radius ----
    int radius() const override { return canvas ? canvas->radius : 0; }
    // The clusters placed on the ellipse of the new radius, which is kept
    // in the profile at once.
    void set_radius_and_place(int radius) override;
    // Tells the user (the kit's message box unless a test listens).
    std::function<void(const char *)> tell;

    static constexpr int kPrintMenu = 2, kPopupMenu = 3, kColourMenu = 4;
};

extern VClass ClusterViewCls;

// Registers the Cluster View with the display manager's table of views.
void register_cluster_view();
