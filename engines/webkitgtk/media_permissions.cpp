/*
 * Answers a page's permission requests from the session's memory, or asks the user when the memory
 * does not settle them. onPermissionRequest sorts a request into kinds and looks each one up under
 * the page's origin; if a prompt is needed, a PendingRequest travels with the dialog, which owns
 * it. onResponse records a clear choice and settles the request, and freePending refuses what is
 * still open when the dialog goes. A prompted request is therefore settled exactly once.
 */
#include "engines/webkitgtk/media_permissions.h"

#include <optional>
#include <vector>

#include "engines/gtk/gobject_ptr.h"

namespace quill::host {

std::optional<bool> PermissionMemory::answer(const std::string& origin, MediaKind kind) const {
    auto it = answers_.find({origin, kind});
    if (it == answers_.end()) return std::nullopt;
    return it->second;
}

// A later answer replaces the earlier one: refusing microphone and camera together overwrites a
// microphone allowed before.
void PermissionMemory::remember(const std::string& origin, MediaKind kind, bool allowed) {
    answers_[{origin, kind}] = allowed;
}

std::string permissionQuestion(const std::string& origin, bool microphone, bool camera, bool screen,
                               bool notifications) {
    std::vector<std::string> devices;
    if (microphone) devices.emplace_back("microphone");
    if (camera) devices.emplace_back("camera");
    if (screen) devices.emplace_back("screen");
    std::string what;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        // The last device is joined with "and", those before it with commas: with three, i = 1
        // adds ", " and i = 2 adds " and ", giving "microphone, camera and screen".
        if (i > 0) what += (i + 1 == devices.size()) ? " and " : ", ";
        what += devices[i];
    }
    if (devices.empty()) return "Allow " + origin + " to show notifications?";
    std::string question = "Allow " + origin + " to use your " + what;
    if (notifications) question += " and to show notifications";
    return question + "?";
}

namespace {

constexpr char kMemoryKey[] = "quill-permission-memory";

// What onResponse needs once the signal handler has returned. While request is set, it is still
// unanswered.
struct PendingRequest {
    GObjectPtr<WebKitPermissionRequest> request;
    PermissionMemory* memory = nullptr;
    std::string origin;
    std::vector<MediaKind> kinds;
};

// The result is both shown in the question and used as the memory key, so pages of one origin
// share their answers. The whole address stands in when the origin has no text form.
std::string originOf(WebKitWebView* view) {
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri) return "this page";
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
    GCharPtr text(webkit_security_origin_to_string(origin));
    webkit_security_origin_unref(origin);
    return text ? std::string(text.get()) : std::string(uri);
}

void settle(WebKitPermissionRequest* request, bool allowed) {
    if (allowed) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
}

void onResponse(GtkDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<PendingRequest*>(data);
    const bool allowed = response == GTK_RESPONSE_ACCEPT;
    // Closing the prompt without a choice refuses this request only.
    if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) {
        for (MediaKind kind : pending->kinds) {
            pending->memory->remember(pending->origin, kind, allowed);
        }
    }
    settle(pending->request.get(), allowed);
    // Emptied before the dialog is destroyed: freePending refuses a request it still finds, which
    // would settle this one a second time.
    pending->request.reset();
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void freePending(gpointer data) {
    auto* pending = static_cast<PendingRequest*>(data);
    // A prompt destroyed with its window refuses what it asked.
    if (pending->request) settle(pending->request.get(), false);
    delete pending;
}

gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request,
                             gpointer windowData) {
    auto* memory = static_cast<PermissionMemory*>(g_object_get_data(G_OBJECT(view), kMemoryKey));
    std::vector<MediaKind> kinds;
    bool microphone = false, camera = false, screen = false, notifications = false;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        screen = webkit_user_media_permission_is_for_display_device(media);
        microphone = webkit_user_media_permission_is_for_audio_device(media);
        // A display request counts as screen even if it also reports video, so neither the
        // question nor the memory names the camera for it.
        camera = !screen && webkit_user_media_permission_is_for_video_device(media);
        if (microphone) kinds.push_back(MediaKind::Microphone);
        if (camera) kinds.push_back(MediaKind::Camera);
        if (screen) kinds.push_back(MediaKind::Screen);
    } else if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
        notifications = true;
        kinds.push_back(MediaKind::Notifications);
    }
    // Other kinds keep the engine's default answer.
    if (kinds.empty() || !memory) return FALSE;

    const std::string origin = originOf(view);
    bool allKnown = true, allAllowed = true;
    for (MediaKind kind : kinds) {
        auto known = memory->answer(origin, kind);
        if (!known)
            allKnown = false;
        else if (!*known)
            allAllowed = false;
    }
    // Microphone allowed but camera unknown leaves allKnown false and allAllowed true, so the user
    // is asked about both. Microphone refused and camera unknown is refused at once, without a
    // prompt.
    if (allKnown || !allAllowed) {
        // Answered before in this session (a refusal of any part refuses the whole).
        settle(request, allKnown && allAllowed);
        return TRUE;
    }

    // The extra reference keeps the request alive until the user answers, after this handler has
    // returned.
    auto* pending = new PendingRequest{
        GObjectPtr<WebKitPermissionRequest>(WEBKIT_PERMISSION_REQUEST(g_object_ref(request))),
        memory, origin, kinds};
    GtkWidget* dialog = gtk_message_dialog_new(
        GTK_WINDOW(windowData), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
        GTK_BUTTONS_NONE, "%s",
        permissionQuestion(origin, microphone, camera, screen, notifications).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Quillvane \u2014 permission");
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             "Your answer is kept until Quillvane closes.");
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Deny", GTK_RESPONSE_REJECT, "_Allow",
                           GTK_RESPONSE_ACCEPT, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    g_object_set_data_full(G_OBJECT(dialog), "quill-pending-request", pending, freePending);
    g_signal_connect(dialog, "response", G_CALLBACK(onResponse), pending);
    gtk_widget_show(dialog);
    return TRUE;
}

}  // namespace

// Only pointers are kept, so memory must outlive the view and its open prompts.
void installPermissionPrompts(GtkWindow* window, WebKitWebView* view, PermissionMemory& memory) {
    g_object_set_data(G_OBJECT(view), kMemoryKey, &memory);
    g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), window);
}

}  // namespace quill::host
