// Reports files dragged onto a web view to the page, as enter, over, drop and
// leave events, and keeps the view from opening them. Drags from another program
// that carry no files are refused and never reach the page; drags that start in
// the view itself (text, links of the page) stay the view's own.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/engine_events.h"

namespace quill::host {

// Local file paths of a text/uri-list, in order; other URIs are left out.
std::vector<std::string> pathsFromUriList(const std::vector<std::string>& uris);

// `report` receives DragEntered, DragOver, DragDropped and DragLeft events with
// positions in physical pixels relative to the view.
void installFileDrops(GtkWidget* view, std::function<void(WindowEvent)> report);

}  // namespace quill::host
