#include "platform/log.h"

int main() {
  eng::Log::info("curbline: engine not wired yet");
  return 0;
}
