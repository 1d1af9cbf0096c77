// web_browser.h - the browser the guide window drives.
//
// CWebBrowser is the window's whole view of the browser: five commands and
// the browser's events (CommandStateChange with 1 for Forward and 2 for
// Back, from the first page on and then on every change; DownloadBegin,
// DownloadComplete), plus helpRequested when F1 is
// pressed anywhere in the window, the page included. CWebEngineBrowser is
// the real one over a QWebEngineView; the window's offscreen tests put the
// test support's recording_web_browser.h in its place.
#pragma once

#include <optional>

#include <QObject>
#include <QString>

class QWidget;

namespace crvguide {

class CCustomControlSite;
class CCustomOccManager;
class CGuideView;

enum BrowserCommand : int {
  CSC_NAVIGATEFORWARD = 1,
  CSC_NAVIGATEBACK = 2,
};

class CWebBrowser : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Navigate(const QString& url) = 0;
  virtual void Refresh() = 0;
  virtual void Stop() = 0;
  // The widget the window lays out.
  virtual QWidget* widget() const = 0;

 signals:
  void CommandStateChange(int command, bool enable);
  void DownloadBegin();
  void DownloadComplete();
  void helpRequested();
};

// The real browser: a view without frame or context menu showing a page
// of the manager's profile; F1 is bound once, on the view's top-level
// window. `parent` must already sit in that window.
class CWebEngineBrowser : public CWebBrowser {
  Q_OBJECT

 public:
  CWebEngineBrowser(CCustomOccManager& manager, QWidget* parent);
  ~CWebEngineBrowser() override;

  void GoBack() override;
  void GoForward() override;
  void Navigate(const QString& url) override;
  void Refresh() override;
  void Stop() override;
  QWidget* widget() const override;

  CGuideView* view() const { return view_; }
  CCustomControlSite* site() const { return site_; }

 private:
  void UpdateCommandStates();

  CGuideView* view_;
  CCustomControlSite* site_;
  // Unknown until the first page: its load reports both states.
  std::optional<bool> can_back_;
  std::optional<bool> can_forward_;
};

}  // namespace crvguide
