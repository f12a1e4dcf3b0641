// A library that only exists to carry a version block for the tests.
extern "C" int dozadiVersionSample() { return 42; }
