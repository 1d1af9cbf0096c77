// help_viewer.h - the help window the three programs share.
//
// HelpViewer is the real HelpDisplay: one top-level window with the help
// file's contents tree beside a QTextBrowser. Pages, images and links
// inside the help file are loaded from it (URLs "chm:/entry"); pages are
// decoded by the charset they declare. Every other link (http:, mailto:,
// file:) goes to the Launcher and never into the window. Pop-ups are small
// text windows at a screen point.
//
// A page is shown only when its bytes are text (platform::is_help_page_text):
// a damaged file's pages are refused, never shown as characters. Showing
// the contents leaves a page of the same file that is shown already. The
// window opens over its owner (the program's main window), on the owner's
// screen and wholly inside it, with the page text at least the
// application's font size.
//
// The help window belongs to the window it was asked from: while a modal
// dialog is open it is the dialog's (its transient child), so the dialog
// does not block it and it stays in front of the dialog; when that dialog
// goes it falls back to the next modal dialog or the owner. Every show
// raises and activates it. The contents tree marks the topic shown.
#pragma once

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <memory>
#include <string>

#include "chm_file.h"
#include "help_display.h"
#include "launcher.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {

// Raises the text of a document that is smaller than `base` to its size.
void RaiseSmallText(QTextDocument* document, const QFont& base);

// The page view: resources come from the help file.
class HelpBrowser : public QTextBrowser {
 public:
  explicit HelpBrowser(QWidget* parent = nullptr) : QTextBrowser(parent) {}
  void SetFile(const platform::ChmFile* file) { file_ = file; }
  QVariant loadResource(int type, const QUrl& name) override;

 protected:
  void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

 private:
  const platform::ChmFile* file_ = nullptr;
};

class HelpViewer : public platform::HelpDisplay {
 public:
  explicit HelpViewer(platform::Launcher& launcher) : launcher_(launcher) {}
  ~HelpViewer() override;

  bool ShowContext(const std::string& file, uint32_t id) override;
  bool ShowTopic(const std::string& file, const std::string& topic) override;
  bool ShowContents(const std::string& file) override;
  bool ShowTextPopup(const std::string& text, int x, int y) override;
  void CloseAll() override;

  // The window the help window opens over and stays in front of; null (or
  // gone): the primary screen's centre. Takes effect for the next window.
  void SetOwner(QWidget* owner) { owner_ = owner; }

  // For the programs and tests: the window (null before the first page or
  // after CloseAll), its browser and tree, the pop-up, and the entry shown.
  QWidget* Window() const { return window_; }
  HelpBrowser* Browser() const { return browser_; }
  QTreeWidget* Tree() const { return tree_; }
  QLabel* Popup() const { return popup_; }
  std::string CurrentEntry() const;
  // Follows a link of the page shown, as a click on it does.
  void FollowLink(const QUrl& link);

 private:
  bool Open(const std::string& file);
  bool ShowEntry(const std::string& entry, const std::string& fragment = {});
  void EnsureWindow();
  void PlaceWindow();
  void FillTree();
  void MarkTreeItem(const std::string& entry);
  // The window the help window belongs to now: the modal dialog in front,
  // else the owner; never `leaving` (a dialog that is going).
  QWidget* Host(const QWidget* leaving = nullptr) const;
  // Shows the window in front of its host.
  bool Present();
  // Makes `host`'s window the help window's transient parent.
  void AttachTo(QWidget* host);

  platform::Launcher& launcher_;
  std::unique_ptr<platform::ChmFile> file_;
  QPointer<QWidget> window_;
  HelpBrowser* browser_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QPointer<QLabel> popup_;
  QPointer<QWidget> owner_;
  // The dialog the help window belongs to while it is open, watched for
  // its hiding; the host the window was last mapped over (a window
  // manager reads the transient parent when the window is mapped).
  QPointer<QWidget> dialog_host_;
  QPointer<QWidget> mapped_over_;
  QPointer<QObject> host_watch_;  // a child of the window
  bool page_shown_ = false;       // a page of file_ is in the browser
};

}  // namespace ui
