// A user project that only knows the installed package.
#include <tallisk/tallisk.h>

int main() { return 0; }
