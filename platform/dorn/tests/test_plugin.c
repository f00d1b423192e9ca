/* A plug-in of two routines for the binding tests. */
int dornTestAdd(int a, int b)
{
    return a + b;
}

const char *dornTestName(void)
{
    return "dorn test plug-in";
}
