/*
 * Turns the network list manager's connectivity events into calls of one stored callback. watch()
 * keeps the callback and advises a sink on the manager's connection point. The sink only posts a
 * message to the window, whose handler then calls changed(), which runs the callback.
 */
#include "platform/win32/network_monitor.h"

#include <utility>

#include "platform/win32/com_object.h"

namespace tavelmir::platform::win32 {
namespace {

// {dcb00c01-570f-4a9b-8d69-199fdba5723b}
constexpr CLSID CLSID_NETWORK_LIST_MANAGER = {
    0xdcb00c01, 0x570f, 0x4a9b, {0x8d, 0x69, 0x19, 0x9f, 0xdb, 0xa5, 0x72, 0x3b}};
// {dcb00001-570f-4a9b-8d69-199fdba5723b}
constexpr IID IID_NETWORK_LIST_MANAGER_EVENTS = {
    0xdcb00001, 0x570f, 0x4a9b, {0x8d, 0x69, 0x19, 0x9f, 0xdb, 0xa5, 0x72, 0x3b}};

// {b196b284-bab4-101a-b69c-00aa00341d07}
constexpr IID IID_CONNECTION_POINT_CONTAINER = {
    0xb196b284, 0xbab4, 0x101a, {0xb6, 0x9c, 0x00, 0xaa, 0x00, 0x34, 0x1d, 0x07}};

// The sink the manager calls, on the thread that advised it: it posts to the window, so
// the recovery hears of it from the loop like of everything else.
class ConnectivitySink final : public ComObject<ConnectivitySink, INetworkListManagerEvents> {
 public:
  explicit ConnectivitySink(HWND window) : window_(window) {}

  bool implements(REFIID iid) const { return IsEqualIID(iid, IID_NETWORK_LIST_MANAGER_EVENTS); }
  HRESULT STDMETHODCALLTYPE ConnectivityChanged(NLM_CONNECTIVITY) override {
    // Posting returns at once, so the callback never runs inside the manager's own call. The new
    // connectivity value is dropped: the receiver learns only that something changed.
    PostMessageW(window_, NETWORK_CHANGED_MESSAGE, 0, 0);
    return S_OK;
  }

 private:
  friend class ComObject<ConnectivitySink, INetworkListManagerEvents>;
  // Private, with the base as friend, so outside code cannot delete a sink that COM references
  // still hold.
  ~ConnectivitySink() = default;
  HWND window_;
};

}  // namespace

NetworkListMonitor::NetworkListMonitor(HWND window) : window_(window) {}

NetworkListMonitor::~NetworkListMonitor() {
  // A cookie of 0 means no sink is advised, even if the connection point was found.
  if (connection_point_ && cookie_ != 0) connection_point_->Unadvise(cookie_);
}

void NetworkListMonitor::watch(std::function<void()> changed) {
  // Stored before the sink is advised, so the first message already finds it.
  changed_ = std::move(changed);
  ComPtr<IUnknown> manager;
  if (FAILED(CoCreateInstance(CLSID_NETWORK_LIST_MANAGER, nullptr, CLSCTX_ALL, IID_IUnknown,
                              reinterpret_cast<void**>(manager.put())))) {
    return;
  }
  const auto container = manager.query<IConnectionPointContainer>(IID_CONNECTION_POINT_CONTAINER);
  if (!container) return;
  if (FAILED(container->FindConnectionPoint(IID_NETWORK_LIST_MANAGER_EVENTS,
                                            connection_point_.put()))) {
    return;
  }
  auto sink = ComPtr<INetworkListManagerEvents>::adopt(new ConnectivitySink(window_));
  if (FAILED(connection_point_->Advise(sink.get(), &cookie_))) cookie_ = 0;
}

void NetworkListMonitor::changed() const {
  // Empty until watch() has been called; a message before that does nothing.
  if (changed_) changed_();
}

}  // namespace tavelmir::platform::win32
