// Loaded by the platform tests: a function to look up and call.
extern "C" int tarnwickProbeAnswer() {
    return 42;
}
