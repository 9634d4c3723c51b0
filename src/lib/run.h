#pragma once

namespace kalverin {

// Assembles the shell and runs the GUI loop; ends the process with the loop's code.
[[noreturn]] void run(int argc, char** argv);

}  // namespace kalverin
