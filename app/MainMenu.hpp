#pragma once

#include "platform/app/Menu.hpp"

#include <memory>
#include <string>
#include <vector>

namespace quillmere {

// The program's main menu. The host shows it as the header bar's primary menu, with the key
// equivalents as shortcuts ("command" is Control on this desktop):
//   Quillmere: About Quillmere, Quit (Ctrl+Q); the delegate adds Check for Updates…
//   File: New, Open, Open Recent, Save, Save As, Revert, Print, Close
//   Edit: Undo, Redo, Cut, Copy, Paste, Select All, Find
//   Format: Bold, Italic, Strikethrough, Code, Link, Body Text and Heading 1-6 (tags 0-6)
//   View: Read Mode (Ctrl+R; checked in read mode)
// Commands travel by action name along the responder chain: the editor takes the Format
// commands, the window controller the read mode, the document the file commands.
class MainMenu {
public:
    static constexpr const char* openRecentTitle = "Open Recent";
    static constexpr const char* openRecentAction = "openRecentDocument:";
    static constexpr const char* noRecentTitle = "No Recent Documents";

    MainMenu() = delete;

    static std::shared_ptr<platform::Menu> make();

    // The "Open Recent" submenu of a main menu made by make(); null when it has none.
    static std::shared_ptr<platform::Menu> openRecentMenu(const platform::Menu& mainMenu);

    // Fills an "Open Recent" menu with one item per path (action openRecentDocument:, titled
    // with the file's name, the path as represented object, target as given), or with one
    // disabled "No Recent Documents" item.
    static void fillOpenRecent(platform::Menu& menu, const std::vector<std::string>& paths,
                               std::weak_ptr<platform::Responder> target);
};

} // namespace quillmere
