// The engine core on its own, started as the navigator starts kstrndb but
// with no layer registered above it: what the core answers by itself, and
// how it answers the rows of the layers that are missing.
#include "engine.h"

int main(int argc, char **argv)
{
    Margc = argc;
    Margv = argv;
    control = new Control(0);
    control->connect(argc, argv);
    control->execute();
    return 0;
}
