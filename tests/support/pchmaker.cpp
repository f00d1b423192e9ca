// The one unit of the programs that make the test programs' precompiled
// GoogleTest header (cmake/Celvane.cmake); the program itself is never run.
int main()
{
    return 0;
}
