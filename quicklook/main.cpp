// quillmere-preview: the file-browser preview of a Markdown file. This desktop has no preview
// service to load the preview plug-in, so this program plays that service's part: it makes the
// plug-in's controller as the service would, asks it to prepare the preview of one file through
// the previewing protocol, and shows the controller's view in a window, or draws it into a PNG
// (which is how file browsers get their thumbnails: see quillmere.thumbnailer).
//
// A file that cannot be read: the reason on standard error, exit status 1, no window and no
// picture. Wrong arguments: exit status 2.

#include "quicklook/PreviewCommandLine.hpp"
#include "quicklook/PreviewPicture.hpp"
#include "quicklook/PreviewService.hpp"
#include "quicklook/PreviewViewController.hpp"

#include "platform/gtk/HostApplication.hpp"
#include "platform/gtk/HostWindow.hpp"
#include "platform/views/View.hpp"
#include "platform/views/Window.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

using namespace quillmere;

namespace {

int showInWindow(const PreviewCommandLine& line, PreviewService& service, char* programName) {
    platform::HostApplication application("org.quillmere.Preview",
                                          platform::HostApplication::Uniqueness::nonUnique);
    auto window = std::make_shared<platform::Window>();
    char* arguments[] = {programName, nullptr};
    const int status = application.run(1, arguments, [&](platform::HostApplication& host) {
        window->setTitle(line.file.lastPathComponent());
        window->setContentMinSize(platform::Size{240, 200});
        window->setContentViewController(service.controller());
        const platform::Size size = window->contentSize();
        window->setContentSize(platform::Size(line.width.value_or(int(size.width)),
                                              line.height.value_or(int(size.height))));
        host.show(window);
        host.addAction("quit", {"<Control>q", "<Control>w"}, [&host] { host.quit(); });
        window->makeKeyAndOrderFront();
    });
    window->setContentViewController(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (PreviewCommandLine::asksForHelp(args)) {
        std::fputs(PreviewCommandLine::usage(), stdout);
        return 0;
    }
    std::variant<PreviewCommandLine, PreviewCommandLine::Error> parsed =
        PreviewCommandLine::parse(args);
    if (const auto* error = std::get_if<PreviewCommandLine::Error>(&parsed)) {
        std::fprintf(stderr, "quillmere-preview: %s\n%s", error->message.c_str(),
                     PreviewCommandLine::usage());
        return 2;
    }
    const PreviewCommandLine& line = std::get<PreviewCommandLine>(parsed);

    PreviewService service([] { return PreviewViewController::make(); });
    if (const std::optional<platform::FileError> error = service.preparePreview(line.file)) {
        std::fprintf(stderr, "quillmere-preview: %s\n", error->description().c_str());
        return 1;
    }
    if (!line.pngPath)
        return showInWindow(line, service, argv[0]);

    const PreviewPicture picture(line.width.value_or(PreviewCommandLine::defaultPictureEdge),
                                 line.height.value_or(PreviewCommandLine::defaultPictureEdge),
                                 line.isDark ? platform::Appearance::dark()
                                             : platform::Appearance::light());
    if (const std::optional<platform::FileError> error =
            picture.write(service.controller(), *line.pngPath)) {
        std::fprintf(stderr, "quillmere-preview: cannot write the picture: %s\n",
                     error->description().c_str());
        return 1;
    }
    return 0;
}
