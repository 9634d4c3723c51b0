#pragma once

#include <memory>

namespace kalverin {

class GdtfSession;

// Assembles the shell around the online library's session and runs the GUI loop; ends the
// process with the loop's code.
[[noreturn]] void run(int argc, char** argv, std::shared_ptr<GdtfSession> session);
// The same with the session of the service address the program was built with.
[[noreturn]] void run(int argc, char** argv);

}  // namespace kalverin
