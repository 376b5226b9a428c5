// The updater is built in its own step; until then it only starts.
int main() { return 0; }
