#pragma once
// The program's entry: single-instance check, splash, the windows created in
// their fixed order, the message loop, and the windows destroyed in reverse.

namespace velmora::app {

int runVelmora(int argc, char** argv);

} // namespace velmora::app
