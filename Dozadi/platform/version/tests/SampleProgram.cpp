// A program that only exists to carry a version block for the tests.
int main() { return 0; }
