// custom_occ_manager.h - the web engine's side of the guide view.
//
// CCustomOccManager is made once, before any window: an off-the-record
// profile (nothing is stored), a request interceptor that lets only the
// family folder's files through (nothing remote is ever fetched, and no
// other local file is read, whatever a page names), the web channel carrying the external object, and the
// user script that gives pages `window.external`. CreateSite makes the page of a view.
//
// CCustomControlSite is that page. Every navigation and every new-window
// request goes through the navigation guard; only local pages of the
// family load, and no second window is ever made. The engine passes URLs
// of schemes it does not know to the same check (otherwise a script
// navigation to "tutorial::x" would never reach it), and the guard refuses
// what it does not know, so the engine never hands a URL to the desktop's
// opener.
#pragma once

#include <memory>

#include <QWebEnginePage>

class QWebChannel;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class QWebEngineView;

namespace crvguide {

class CExternalDispatch;
class CNavigationGuard;
class LocalRequestsOnly;

class CCustomControlSite : public QWebEnginePage {
  Q_OBJECT

 public:
  CCustomControlSite(QWebEngineProfile* profile, QWebChannel* channel, CNavigationGuard& guard,
                     QObject* parent = nullptr);

  // The view reports each click or activating key here; each is used up
  // by one link navigation or new window, which then counts as the user's.
  void NoteUserInput() { ++user_inputs_; }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;

 private:
  void OnNewWindowRequested(QWebEngineNewWindowRequest& request);
  bool TakeUserInput();

  CNavigationGuard& guard_;
  int user_inputs_ = 0;
};

class CCustomOccManager {
 public:
  // The guard and the external object live longer than the manager.
  CCustomOccManager(CNavigationGuard& guard, CExternalDispatch& external);
  ~CCustomOccManager();
  CCustomOccManager(const CCustomOccManager&) = delete;
  CCustomOccManager& operator=(const CCustomOccManager&) = delete;

  // A new page for `view`, owned by the view.
  CCustomControlSite* CreateSite(QWebEngineView* view);

  QWebEngineProfile* profile() const { return profile_.get(); }
  QWebChannel* channel() const { return channel_.get(); }

 private:
  CNavigationGuard& guard_;
  std::unique_ptr<LocalRequestsOnly> interceptor_;
  std::unique_ptr<QWebChannel> channel_;
  std::unique_ptr<QWebEngineProfile> profile_;
};

}  // namespace crvguide
