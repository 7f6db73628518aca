// The desktop program.
#include "app/app_run.hpp"

int main() { return mrv::app::app_run(); }
