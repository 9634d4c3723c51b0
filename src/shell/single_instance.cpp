#include "shell/single_instance.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kalverin {

namespace {

// Tells the user, in a dialog of its own, that the program already runs.
void tellAlreadyRunning(const std::string& productName) {
  std::fprintf(stderr, "%s is already running for this user\n", productName.c_str());
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                             "%s is already running.", productName.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                           "Use its window: two windows on one data folder could lose shows.");
  gtk_window_set_title(GTK_WINDOW(dialog), productName.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace

SingleInstance::SingleInstance(const std::string& identifier, const std::string& productName,
                               std::function<void()> activated)
    : activated_(std::move(activated)) {
  if (claimName(identifier)) return;
  if (!claimLockFile(identifier)) {
    first_ = false;
    tellAlreadyRunning(productName);
  }
}

SingleInstance::~SingleInstance() {
  if (application_) g_object_unref(application_);
  if (lockFd_ >= 0) ::close(lockFd_);
}

// True when the session bus decided: this start owns the name, or the owner was activated.
bool SingleInstance::claimName(const std::string& identifier) {
  application_ = g_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_signal_connect(application_, "activate", G_CALLBACK(+[](GApplication*, gpointer self) {
                     static_cast<SingleInstance*>(self)->activated_();
                   }),
                   this);
  GError* error = nullptr;
  if (!g_application_register(application_, nullptr, &error)) {
    std::fprintf(stderr, "one program per user through the session bus is not available: %s\n", error->message);
    g_error_free(error);
    return false;
  }
  if (!g_application_get_is_remote(application_)) return g_application_get_dbus_connection(application_) != nullptr;
  first_ = false;
  g_application_activate(application_);
  // The call is queued on the bus connection; it must leave before this start ends.
  if (GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  return true;
}

// The lock lives in the program's own per-user data folder, where the web view keeps its
// storage (and with it the chosen data folder); it is held until the process ends.
bool SingleInstance::claimLockFile(const std::string& identifier) {
  g_autofree char* folder = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  g_autofree char* path = g_build_filename(folder, "instance.lock", nullptr);
  if (g_mkdir_with_parents(folder, 0777) != 0 ||
      (lockFd_ = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666)) < 0) {
    std::fprintf(stderr, "no lock file for one program per user at %s: %s\n", path, std::strerror(errno));
    return true;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return true;
  ::close(lockFd_);
  lockFd_ = -1;
  return false;
}

}  // namespace kalverin
