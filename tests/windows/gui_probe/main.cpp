// A program file set up as the editor's own will be (resources, stack, GUI subsystem),
// whose header and resources the tests read; it does nothing when run.
int main() { return 0; }
