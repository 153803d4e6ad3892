#pragma once

#include <functional>
#include <string>

namespace platform {

class Application;

// What a program gives applicationMain: its desktop identifier and its main interface, which
// makes the application delegate, the main menu and the document controller.
struct ApplicationSetup {
    std::string applicationId;
    std::function<void(Application&)> loadMainInterface;
};

// Runs the shared Application on the desktop until it quits; returns the exit status.
//  - One instance per user: a second start hands its files (or a plain activation) to the
//    running program and ends.
//  - Files named on the command line are opened by the document controller; a start without
//    files makes a new document.
//  - The main menu becomes the primary menu of every window's header bar (GMenuModel with one
//    GAction per command); key equivalents become accelerators. Before a menu opens, and before
//    a shortcut fires, the commands are validated along the responder chain.
//  - Toolbars are placed in the header bars (select-one groups as linked toggle buttons, menu
//    items as menu buttons).
int applicationMain(int argc, char** argv, ApplicationSetup setup);

} // namespace platform
