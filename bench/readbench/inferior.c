/* The program gdbserver holds for readbench: it never gets to run (the
 * benchmark reads it stopped at its entry), it only has to be there. */
char readbenchBuffer[16 << 20];

int main(void)
{
    return readbenchBuffer[0];
}
