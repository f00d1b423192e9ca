# Example key for dialog: "dialog -resource ExampleDialog -toolbar".
set exampleDialogSourced 1
catch {toolBarItemCreate hello button {puts hello; flush stdout}}
# With -menubar the bar holds a menu: left empty, it showed as a bare
# strip that looked like a window not drawn to its end.
catch {
    menuCreate File F
    menuButtonCreate File quit Q exit
}
