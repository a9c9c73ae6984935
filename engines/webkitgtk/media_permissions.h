// Asks the user before the page gets the microphone, camera, screen or
// notifications, and remembers each answer per origin for the session.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace quill::host {

enum class MediaKind { Microphone, Camera, Screen, Notifications };

// The session's answers, by origin and kind. Owned by the platform, main thread
// only.
class PermissionMemory {
  public:
    // nullopt while the user has not answered for this origin and kind.
    std::optional<bool> answer(const std::string& origin, MediaKind kind) const;
    void remember(const std::string& origin, MediaKind kind, bool allowed);

  private:
    std::map<std::pair<std::string, MediaKind>, bool> answers_;
};

// The sentence the prompt shows, e.g. "Allow https://sala.example to use your
// microphone and camera?"
std::string permissionQuestion(const std::string& origin, bool microphone, bool camera, bool screen,
                               bool notifications);

// Connects the prompt to the view's permission requests.
void installPermissionPrompts(GtkWindow* window, WebKitWebView* view, PermissionMemory& memory);

}  // namespace quill::host
