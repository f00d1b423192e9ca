# Example key for dialog: "dialog -resource ExampleDialog -toolbar".
set exampleDialogSourced 1
catch {toolBarItemCreate hello button {puts hello; flush stdout}}
