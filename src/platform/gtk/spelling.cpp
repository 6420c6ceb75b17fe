#include "platform/gtk/spelling.h"

#include <enchant.h>

#include <algorithm>
#include <memory>

#include "platform/spelling_languages.h"

namespace tavelmir::platform::gtk {
namespace {

struct BrokerFree {
  void operator()(EnchantBroker* broker) const { enchant_broker_free(broker); }
};

}  // namespace

std::vector<std::string> installed_dictionaries() {
  std::vector<std::string> names;
  const std::unique_ptr<EnchantBroker, BrokerFree> broker(enchant_broker_init());
  if (!broker) return names;
  enchant_broker_list_dicts(
      broker.get(),
      [](const char* tag, const char*, const char*, const char*, void* out) {
        static_cast<std::vector<std::string>*>(out)->emplace_back(tag);
      },
      &names);
  // Providers may list a dictionary each; sorted, so that a bare language's pick is stable.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string> apply_spelling(WebKitWebContext* context, const UiTrace& trace) {
  const std::vector<std::string> chosen =
      spelling_languages(locale_settings_from_environment(), installed_dictionaries());
  std::vector<std::string> loaded;
  if (chosen.empty()) {
    webkit_web_context_set_spell_checking_enabled(context, FALSE);
    trace.note("spell checking off");
    return loaded;
  }
  std::vector<const char*> list;
  for (const std::string& name : chosen) list.push_back(name.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, list.data());
  // WebKit keeps those it could load.
  if (const gchar* const* now = webkit_web_context_get_spell_checking_languages(context)) {
    for (; *now != nullptr; ++now) loaded.emplace_back(*now);
  }
  webkit_web_context_set_spell_checking_enabled(context, loaded.empty() ? FALSE : TRUE);
  std::string names;
  for (const std::string& name : loaded) names += " " + name;
  trace.note(loaded.empty() ? "spell checking off" : "spell checking in" + names);
  return loaded;
}

void apply_spelling_when_idle(WebKitWebContext* context) {
  g_idle_add_full(
      G_PRIORITY_LOW,
      +[](gpointer data) -> gboolean {
        apply_spelling(WEBKIT_WEB_CONTEXT(data), UiTrace::from_environment());
        return G_SOURCE_REMOVE;
      },
      g_object_ref(context), g_object_unref);
}

void trace_spelling_guesses(WebKitWebView* web_view, const UiTrace& trace) {
  if (!trace.enabled()) return;
  g_signal_connect(
      web_view, "context-menu",
      G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                     gpointer) -> gboolean {
        int guesses = 0;
        for (GList* item = webkit_context_menu_get_items(menu); item != nullptr;
             item = item->next) {
          if (webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)) ==
              WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) {
            ++guesses;
          }
        }
        UiTrace(true).note("context menu with " + std::to_string(guesses) + " spelling guesses");
        return FALSE;  // the menu opens as usual
      }),
      nullptr);
}

}  // namespace tavelmir::platform::gtk
