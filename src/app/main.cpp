// Stopline: the game's entry point. Placeholder until the front-ends land.
#include <cstdio>

int main() {
  std::puts("stopline");
  return 0;
}
