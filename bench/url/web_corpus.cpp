#include "web_corpus.h"

#include <array>
#include <random>
#include <span>
#include <string_view>

namespace tavelmir::url::bench {
namespace {

constexpr std::array<std::string_view, 12> kSubdomains = {
    "www", "api", "cdn", "m", "static", "accounts", "mail", "docs", "img", "news", "shop", "app"};
constexpr std::array<std::string_view, 16> kNames = {
    "example",    "tavelmir", "wikipedia",     "github", "youtube", "nytimes",
    "bbc",        "amazon",   "stackoverflow", "reddit", "google",  "mozilla",
    "cloudflare", "apple",    "medium",        "spiegel"};
constexpr std::array<std::string_view, 8> kTlds = {"com",   "org", "net", "de",
                                                   "co.uk", "io",  "app", "fr"};
constexpr std::array<std::string_view, 4> kIdnHosts = {
    "b\xC3\xBC"
    "cher.de",
    "m\xC3\xBCnchen.example", "\xE4\xBE\x8B\xE3\x81\x88.jp", "caf\xC3\xA9.fr"};
constexpr std::array<std::string_view, 20> kWords = {
    "wiki",      "Main_Page", "articles",   "2024",     "05",       "story", "index.html",
    "assets",    "js",        "app.min.js", "images",   "logo.png", "watch", "search",
    "questions", "12345678",  "user",       "settings", "en-US",    "docs"};
constexpr std::array<std::string_view, 10> kKeys = {
    "q", "id", "utm_source", "utm_medium", "utm_campaign", "ref", "page", "lang", "session", "v"};

// Links as documentation, READMEs and chat messages carry them: https, a host, a path of
// a few segments, sometimes a query or a fragment; a few with ports, plain http, upper
// case, percent-escapes or dot segments, and the shell's own service.
constexpr std::string_view kDocumentationUrls[] = {
    "https://en.cppreference.com/w/cpp/string/basic_string",
    "https://en.cppreference.com/w/cpp/container/vector/emplace_back",
    "https://en.cppreference.com/w/cpp/utility/expected",
    "https://en.cppreference.com/w/cpp/algorithm/ranges/sort",
    "https://en.cppreference.com/w/cpp/language/lambda#Lambda_capture",
    "https://en.cppreference.com/w/cpp/header/string_view",
    "https://en.cppreference.com/w/c/string/byte/memcpy",
    "https://docs.python.org/3/library/os.path.html",
    "https://docs.python.org/3/library/asyncio-task.html#coroutines",
    "https://docs.python.org/3/library/functions.html#open",
    "https://docs.python.org/3/tutorial/datastructures.html",
    "https://docs.python.org/3.12/whatsnew/3.12.html",
    "https://docs.python.org/3/search.html?q=pathlib&check_keywords=yes&area=default",
    "https://developer.mozilla.org/en-US/docs/Web/API/URL",
    "https://developer.mozilla.org/en-US/docs/Web/API/URL/URL",
    "https://developer.mozilla.org/en-US/docs/Web/API/URLSearchParams/append",
    "https://developer.mozilla.org/en-US/docs/Web/HTTP/Headers/Content-Security-Policy",
    "https://developer.mozilla.org/en-US/docs/Web/HTTP/Status/404",
    "https://developer.mozilla.org/en-US/docs/Web/JavaScript/Reference/Global_Objects/Array/map",
    "https://developer.mozilla.org/en-US/docs/Web/JavaScript/Reference/Global_Objects/Promise/"
    "all#examples",
    "https://developer.mozilla.org/en-US/docs/Web/CSS/grid-template-columns",
    "https://developer.mozilla.org/en-US/docs/Web/HTML/Element/input/checkbox",
    "https://developer.mozilla.org/de/docs/Web/API/Fetch_API/Using_Fetch",
    "https://developer.mozilla.org/en-US/search?q=fetch+abort",
    "https://doc.rust-lang.org/std/vec/struct.Vec.html",
    "https://doc.rust-lang.org/std/string/struct.String.html#method.push_str",
    "https://doc.rust-lang.org/book/ch04-01-what-is-ownership.html",
    "https://doc.rust-lang.org/cargo/reference/manifest.html#the-version-field",
    "https://doc.rust-lang.org/nightly/std/primitive.str.html",
    "https://docs.rs/serde/latest/serde/",
    "https://docs.rs/tokio/1.35.1/tokio/runtime/struct.Runtime.html",
    "https://docs.rs/regex/latest/regex/struct.Regex.html#method.captures",
    "https://go.dev/doc/effective_go",
    "https://go.dev/doc/tutorial/getting-started",
    "https://pkg.go.dev/net/http",
    "https://pkg.go.dev/net/url#URL.Parse",
    "https://pkg.go.dev/golang.org/x/sync/errgroup",
    "https://pkg.go.dev/search?q=yaml&m=package",
    "https://docs.oracle.com/javase/8/docs/api/java/util/HashMap.html",
    "https://docs.oracle.com/en/java/javase/21/docs/api/java.base/java/net/URI.html",
    "https://docs.oracle.com/javase/tutorial/essential/concurrency/locksync.html",
    "https://learn.microsoft.com/en-us/windows/win32/api/winuser/nf-winuser-createwindowexw",
    "https://learn.microsoft.com/en-us/windows/win32/api/winnls/nf-winnls-idntoascii",
    "https://learn.microsoft.com/en-us/microsoft-edge/webview2/get-started/win32",
    "https://learn.microsoft.com/en-us/microsoft-edge/webview2/reference/win32/"
    "icorewebview2?view=webview2-1.0.2210.55",
    "https://learn.microsoft.com/en-us/dotnet/api/system.uri?view=net-8.0",
    "https://learn.microsoft.com/en-us/cpp/cpp/lambda-expressions-in-cpp?view=msvc-170",
    "https://learn.microsoft.com/en-us/windows/win32/learnwin32/creating-a-window",
    "https://learn.microsoft.com/de-de/azure/storage/blobs/storage-blobs-introduction",
    "https://docs.gtk.org/gtk4/class.Window.html",
    "https://docs.gtk.org/gtk4/method.Window.set_default_size.html",
    "https://docs.gtk.org/glib/func.idle_add.html",
    "https://docs.gtk.org/gio/class.Application.html",
    "https://webkitgtk.org/reference/webkitgtk/stable/class.WebView.html",
    "https://webkitgtk.org/reference/webkitgtk/stable/signal.WebView.decide-policy.html",
    "https://webkitgtk.org/reference/webkitgtk/stable/method.WebView.load_uri.html",
    "https://unicode-org.github.io/icu/userguide/transforms/idna.html",
    "https://unicode-org.github.io/icu-docs/apidoc/released/icu4c/uidna_8h.html",
    "https://www.unicode.org/reports/tr46/",
    "https://www.unicode.org/reports/tr46/#ToASCII",
    "https://www.unicode.org/charts/PDF/U0000.pdf",
    "https://www.rfc-editor.org/rfc/rfc3986",
    "https://www.rfc-editor.org/rfc/rfc3986#section-3.2.2",
    "https://www.rfc-editor.org/rfc/rfc9110.html#name-status-codes",
    "https://datatracker.ietf.org/doc/html/rfc6455",
    "https://datatracker.ietf.org/doc/html/rfc7230#section-3.1.1",
    "https://www.w3.org/TR/CSP3/",
    "https://www.w3.org/TR/webauthn-2/#sctn-api",
    "https://www.w3.org/WAI/standards-guidelines/wcag/",
    "https://cmake.org/cmake/help/latest/command/add_library.html",
    "https://cmake.org/cmake/help/latest/command/target_link_libraries.html#overview",
    "https://cmake.org/cmake/help/latest/variable/CMAKE_BUILD_TYPE.html",
    "https://cmake.org/cmake/help/v3.25/module/FindPkgConfig.html",
    "https://cmake.org/cmake/help/latest/manual/ctest.1.html#options",
    "https://ninja-build.org/manual.html",
    "https://ninja-build.org/manual.html#_writing_your_own_ninja_files",
    "https://gcc.gnu.org/onlinedocs/gcc/Warning-Options.html",
    "https://gcc.gnu.org/onlinedocs/gcc/Optimize-Options.html#index-O3",
    "https://gcc.gnu.org/gcc-12/changes.html",
    "https://gcc.gnu.org/projects/cxx-status.html#cxx23",
    "https://clang.llvm.org/docs/AddressSanitizer.html",
    "https://clang.llvm.org/docs/UndefinedBehaviorSanitizer.html#available-checks",
    "https://llvm.org/docs/LibFuzzer.html",
    "https://llvm.org/docs/LibFuzzer.html#options",
    "https://clang.llvm.org/extra/clang-tidy/checks/list.html",
    "https://clang.llvm.org/docs/ClangFormatStyleOptions.html",
    "https://google.github.io/googletest/primer.html",
    "https://google.github.io/googletest/advanced.html#value-parameterized-tests",
    "https://google.github.io/benchmark/user_guide.html",
    "https://google.github.io/styleguide/cppguide.html#Naming",
    "https://github.com/nlohmann/json#examples",
    "https://json.nlohmann.me/api/basic_json/parse/",
    "https://json.nlohmann.me/features/arbitrary_types/",
    "https://www.sqlite.org/lang_select.html",
    "https://www.sqlite.org/c3ref/prepare.html",
    "https://www.sqlite.org/pragma.html#pragma_journal_mode",
    "https://www.postgresql.org/docs/16/sql-createindex.html",
    "https://www.postgresql.org/docs/current/datatype-json.html",
    "https://www.postgresql.org/docs/current/functions-string.html#FUNCTIONS-STRING-OTHER",
    "https://dev.mysql.com/doc/refman/8.0/en/create-table.html",
    "https://redis.io/docs/latest/commands/set/",
    "https://redis.io/docs/latest/develop/data-types/streams/",
    "https://nginx.org/en/docs/http/ngx_http_proxy_module.html#proxy_pass",
    "https://nginx.org/en/docs/http/configuring_https_servers.html",
    "https://httpd.apache.org/docs/2.4/mod/mod_rewrite.html",
    "https://httpd.apache.org/docs/2.4/howto/htaccess.html",
    "https://docs.docker.com/engine/reference/builder/",
    "https://docs.docker.com/compose/compose-file/05-services/#healthcheck",
    "https://docs.docker.com/build/building/multi-stage/",
    "https://kubernetes.io/docs/concepts/workloads/pods/",
    "https://kubernetes.io/docs/reference/kubectl/cheatsheet/",
    "https://kubernetes.io/docs/tasks/configure-pod-container/"
    "configure-liveness-readiness-startup-probes/",
    "https://helm.sh/docs/chart_template_guide/values_files/",
    "https://docs.github.com/en/actions/using-workflows/workflow-syntax-for-github-actions",
    "https://docs.github.com/en/rest/repos/contents?apiVersion=2022-11-28#get-repository-content",
    "https://docs.github.com/en/get-started/writing-on-github/"
    "getting-started-with-writing-and-formatting-on-github/basic-writing-and-formatting-syntax",
    "https://docs.gitlab.com/ee/ci/yaml/",
    "https://docs.gitlab.com/ee/user/project/merge_requests/",
    "https://git-scm.com/docs/git-rebase",
    "https://git-scm.com/docs/git-commit#_options",
    "https://git-scm.com/book/en/v2/Git-Branching-Rebasing",
    "https://www.debian.org/doc/debian-policy/ch-controlfields.html",
    "https://www.debian.org/releases/bookworm/",
    "https://wiki.debian.org/Packaging/Intro",
    "https://manpages.debian.org/bookworm/apt/apt-get.8.en.html",
    "https://man7.org/linux/man-pages/man2/open.2.html",
    "https://man7.org/linux/man-pages/man7/unix.7.html",
    "https://man7.org/linux/man-pages/man3/getaddrinfo.3.html",
    "https://www.kernel.org/doc/html/latest/admin-guide/sysctl/vm.html",
    "https://www.freedesktop.org/software/systemd/man/systemd.service.html",
    "https://www.freedesktop.org/software/systemd/man/latest/journalctl.html#Options",
    "https://wiki.archlinux.org/title/Systemd",
    "https://wiki.archlinux.org/title/XDG_MIME_Applications#Shared_MIME_database",
    "https://wiki.ubuntu.com/Releases",
    "https://help.ubuntu.com/community/EnvironmentVariables",
    "https://nodejs.org/api/fs.html",
    "https://nodejs.org/api/url.html#the-whatwg-url-api",
    "https://nodejs.org/docs/latest-v20.x/api/http.html#httprequesturl-options-callback",
    "https://nodejs.org/en/learn/getting-started/introduction-to-nodejs",
    "https://docs.npmjs.com/cli/v10/configuring-npm/package-json",
    "https://docs.npmjs.com/cli/v10/commands/npm-install",
    "https://www.typescriptlang.org/docs/handbook/2/generics.html",
    "https://www.typescriptlang.org/tsconfig#strict",
    "https://react.dev/reference/react/useEffect",
    "https://react.dev/learn/thinking-in-react",
    "https://vuejs.org/guide/essentials/reactivity-fundamentals.html",
    "https://angular.dev/guide/components",
    "https://svelte.dev/docs/svelte-components",
    "https://vitejs.dev/config/server-options.html#server-proxy",
    "https://webpack.js.org/configuration/output/#outputpublicpath",
    "https://eslint.org/docs/latest/rules/no-unused-vars",
    "https://prettier.io/docs/en/options.html#print-width",
    "https://jestjs.io/docs/getting-started",
    "https://playwright.dev/docs/api/class-page#page-goto",
    "https://www.electronjs.org/docs/latest/api/browser-window",
    "https://tauri.app/v1/guides/features/command",
    "https://expressjs.com/en/4x/api.html#req.params",
    "https://fastapi.tiangolo.com/tutorial/query-params/",
    "https://flask.palletsprojects.com/en/3.0.x/quickstart/#routing",
    "https://docs.djangoproject.com/en/5.0/topics/http/urls/",
    "https://docs.djangoproject.com/en/5.0/ref/models/querysets/#filter",
    "https://requests.readthedocs.io/en/latest/user/quickstart/",
    "https://docs.pytest.org/en/stable/how-to/fixtures.html",
    "https://docs.pytest.org/en/stable/reference/reference.html#pytest-mark-parametrize",
    "https://numpy.org/doc/stable/reference/generated/numpy.array.html",
    "https://numpy.org/doc/stable/user/basics.broadcasting.html",
    "https://pandas.pydata.org/docs/reference/api/pandas.DataFrame.merge.html",
    "https://pandas.pydata.org/docs/user_guide/io.html#csv-text-files",
    "https://matplotlib.org/stable/api/_as_gen/matplotlib.pyplot.plot.html",
    "https://scikit-learn.org/stable/modules/generated/"
    "sklearn.linear_model.LogisticRegression.html",
    "https://pytorch.org/docs/stable/generated/torch.nn.Linear.html",
    "https://www.tensorflow.org/api_docs/python/tf/data/Dataset",
    "https://pypi.org/project/requests/",
    "https://pypi.org/project/numpy/1.26.4/#files",
    "https://packaging.python.org/en/latest/guides/writing-pyproject-toml/",
    "https://peps.python.org/pep-0008/",
    "https://peps.python.org/pep-0484/#type-comments",
    "https://setuptools.pypa.io/en/latest/userguide/quickstart.html",
    "https://www.gnu.org/software/bash/manual/bash.html#Shell-Parameter-Expansion",
    "https://www.gnu.org/software/make/manual/make.html#Automatic-Variables",
    "https://www.gnu.org/licenses/gpl-3.0.html",
    "https://www.gnu.org/software/libc/manual/html_node/Memory-Allocation.html",
    "https://sourceware.org/gdb/current/onlinedocs/gdb.html/Breakpoints.html",
    "https://valgrind.org/docs/manual/cl-manual.html",
    "https://valgrind.org/docs/manual/mc-manual.html#mc-manual.errormsgs",
    "https://perf.wiki.kernel.org/index.php/Tutorial",
    "https://www.brendangregg.com/perf.html",
    "https://www.openssl.org/docs/man3.0/man3/SSL_CTX_new.html",
    "https://curl.se/libcurl/c/curl_easy_setopt.html",
    "https://curl.se/docs/manpage.html#-H",
    "https://www.boost.org/doc/libs/1_84_0/libs/asio/doc/html/boost_asio/overview.html",
    "https://www.boost.org/doc/libs/release/libs/beast/doc/html/index.html",
    "https://fmt.dev/latest/syntax.html",
    "https://abseil.io/docs/cpp/guides/strings",
    "https://protobuf.dev/programming-guides/proto3/",
    "https://grpc.io/docs/languages/cpp/quickstart/",
    "https://www.qt.io/product/framework",
    "https://doc.qt.io/qt-6/qstring.html",
    "https://doc.qt.io/qt-6/qurl.html#details",
    "https://wiki.qt.io/Qt_for_Beginners",
    "https://developer.apple.com/documentation/foundation/url",
    "https://developer.apple.com/documentation/webkit/wkwebview",
    "https://developer.apple.com/documentation/swiftui/view#overview",
    "https://developer.android.com/reference/android/net/Uri",
    "https://developer.android.com/guide/components/activities/intro-activities",
    "https://developer.android.com/training/app-links/deep-linking",
    "https://developers.google.com/identity/protocols/oauth2/native-app",
    "https://developers.google.com/identity/protocols/oauth2/"
    "native-app#step-2:-send-a-request-to-googles-oauth-2.0-server",
    "https://developers.google.com/maps/documentation/javascript/overview",
    "https://developers.google.com/search/docs/crawling-indexing/robots/intro",
    "https://cloud.google.com/storage/docs/json_api/v1/objects/get",
    "https://cloud.google.com/run/docs/quickstarts/build-and-deploy",
    "https://firebase.google.com/docs/auth/web/google-signin",
    "https://docs.aws.amazon.com/AmazonS3/latest/userguide/Welcome.html",
    "https://docs.aws.amazon.com/lambda/latest/dg/welcome.html",
    "https://docs.aws.amazon.com/cli/latest/reference/s3/cp.html",
    "https://docs.aws.amazon.com/IAM/latest/UserGuide/reference_policies_elements.html#Condition",
    "https://docs.stripe.com/api/payment_intents/create",
    "https://docs.stripe.com/payments/checkout",
    "https://docs.stripe.com/webhooks#verify-events",
    "https://developers.cloudflare.com/workers/runtime-apis/fetch/",
    "https://developers.cloudflare.com/dns/manage-dns-records/",
    "https://letsencrypt.org/docs/challenge-types/",
    "https://letsencrypt.org/getting-started/",
    "https://www.iana.org/assignments/uri-schemes/uri-schemes.xhtml",
    "https://www.iana.org/assignments/media-types/media-types.xhtml#text",
    "https://www.iana.org/domains/reserved",
    "https://caniuse.com/?search=urlpattern",
    "https://caniuse.com/url",
    "https://web.dev/articles/vitals",
    "https://web.dev/learn/css/box-model",
    "https://chromestatus.com/feature/5748496434987008",
    "https://chromium.googlesource.com/chromium/src/+/main/docs/linux/build_instructions.md",
    "https://bugzilla.mozilla.org/show_bug.cgi?id=1374505",
    "https://stackoverflow.com/questions/1711631/improve-insert-per-second-performance-of-sqlite",
    "https://stackoverflow.com/questions/4173160/how-to-clear-std-stringstream",
    "https://stackoverflow.com/questions/tagged/c%2B%2B23?tab=Newest",
    "https://stackoverflow.com/a/11227902",
    "https://superuser.com/questions/1207401/how-to-set-default-browser-on-linux",
    "https://unix.stackexchange.com/questions/3886/difference-between-nohup-disown-and",
    "https://news.ycombinator.com/item?id=38471822",
    "https://en.wikipedia.org/wiki/Uniform_Resource_Identifier",
    "https://en.wikipedia.org/wiki/URL#Syntax",
    "https://en.wikipedia.org/wiki/Percent-encoding",
    "https://en.wikipedia.org/wiki/Internationalized_domain_name",
    "https://en.wikipedia.org/wiki/List_of_HTTP_status_codes#4xx_client_errors",
    "https://de.wikipedia.org/wiki/Uniform_Resource_Locator",
    "https://fr.wikipedia.org/wiki/Adresse_web",
    "https://en.wikipedia.org/wiki/C%2B%2B23",
    "https://www.youtube.com/watch?v=dQw4w9WgXcQ",
    "https://www.youtube.com/watch?v=9zSIbVkDmOk&t=120s",
    "https://youtu.be/9zSIbVkDmOk",
    "https://github.com/features/actions",
    "https://github.com/settings/tokens",
    "https://github.com/login/oauth/authorize?client_id=Iv1.8a61f9b3a7aba766&scope=repo",
    "https://gist.github.com/",
    "https://raw.githubusercontent.com/octocat/Hello-World/master/README",
    "https://accounts.google.com/o/oauth2/v2/"
    "auth?client_id=1234.apps.googleusercontent.com&response_type=code&scope=openid%20email",
    "https://accounts.google.com/signin/v2/identifier?flowName=GlifWebSignIn",
    "https://oauth2.googleapis.com/token",
    "https://www.googleapis.com/oauth2/v3/userinfo",
    "https://login.microsoftonline.com/common/oauth2/v2.0/"
    "authorize?response_type=code&client_id=6731de76",
    "https://www.google.com/search?q=whatwg+url+standard&hl=en",
    "https://maps.google.com/?q=52.5200,13.4050",
    "https://mail.google.com/mail/u/0/#inbox",
    "https://drive.google.com/drive/folders/1a2B3c4D5e6F7g8H9i0J",
    "https://docs.google.com/document/d/1x2y3z/edit#heading=h.abc123",
    "https://calendar.google.com/calendar/r/week",
    "https://tavelmir.app/",
    "https://tavelmir.app/library",
    "https://tavelmir.app/story/4711",
    "https://tavelmir.app/story/4711/chapter/3#p12",
    "https://tavelmir.app/search?q=dragons&lang=en",
    "https://tavelmir.app/account/settings",
    "https://tavelmir.app/help/getting-started",
    "https://api.tavelmir.app/v1/stories?page=2&limit=20",
    "https://cdn.tavelmir.app/assets/app.3f9c2a.js",
    "https://cdn.tavelmir.app/fonts/inter-var.woff2",
    "https://status.tavelmir.app/",
    "http://localhost:3000/",
    "http://localhost:8080/api/health",
    "http://localhost:5173/src/main.ts",
    "https://localhost:47443/index.html",
    "http://example.com/",
    "http://example.com/index.html",
    "https://example.com/path/to/resource?key=value",
    "https://example.org/docs/v2/guide#installation",
    "https://www.example.net/a/b/c/d/e/f",
    "https://sub.domain.example.co.uk/page",
    "https://staging.internal.example.com:8443/admin/dashboard",
    "https://example.com:443/default-port",
    "http://example.com:80/also-default",
    "https://EXAMPLE.com/Mixed/Case/Path",
    "HTTPS://WWW.EXAMPLE.COM/UPPER",
    "https://example.com/search?q=caf%C3%A9&sort=desc",
    "https://example.com/files/My%20Document.pdf",
    "https://example.com/api/items/?fields=id,name,price&order=-price",
    "https://example.com/a/./b/../c",
    "https://example.com/~user/public_html/",
    "https://example.com/path;params?query",
    "https://example.com/?",
    "https://example.com/#",
    "https://example.com/redirect?to=https%3A%2F%2Fother.example%2F",
    "https://example.com/wiki/Stra%C3%9Fe",
    "http://neverssl.com/",
    "ws://localhost:9229/devtools/browser/1b2c3d",
    "wss://stream.example.com/socket?token=abc123",
    "ftp://ftp.gnu.org/gnu/bash/",
    "ftp://ftp.debian.org/debian/dists/bookworm/Release",
    "https://www.bbc.co.uk/news/technology",
    "https://www.nytimes.com/section/technology",
    "https://www.theguardian.com/technology/2024/jan/15/example-story",
    "https://arstechnica.com/gadgets/",
    "https://lwn.net/Articles/954285/",
    "https://www.phoronix.com/news/GCC-14-Features",
    "https://arxiv.org/abs/1706.03762",
    "https://arxiv.org/pdf/1706.03762.pdf",
    "https://doi.org/10.1145/3133956.3134083",
    "https://dl.acm.org/doi/10.1145/3133956.3134083",
    "https://scholar.google.com/scholar?q=url+parsing+security&hl=en&as_sdt=0,5",
    "https://medium.com/@someone/understanding-url-parsing-7f3e5d2a1b9c",
    "https://dev.to/someone/a-guide-to-urls-4k2j",
    "https://blog.cloudflare.com/the-road-to-quic/",
    "https://hacks.mozilla.org/2019/03/standardizing-wasi-a-webassembly-system-interface/",
    "https://v8.dev/blog/fast-properties",
    "https://webkit.org/blog/",
    "https://www.chromium.org/developers/how-tos/get-the-code/",
    "https://source.chromium.org/chromium/chromium/src/+/main:url/gurl.h",
    "https://crates.io/crates/url",
    "https://www.npmjs.com/package/whatwg-url",
    "https://marketplace.visualstudio.com/items?itemName=ms-vscode.cpptools",
    "https://code.visualstudio.com/docs/cpp/config-linux",
    "https://code.visualstudio.com/docs/editor/debugging#_launch-configurations",
    "https://www.jetbrains.com/help/clion/quick-cmake-tutorial.html",
    "https://www.vim.org/docs.php",
    "https://www.gnu.org/software/emacs/manual/html_node/emacs/index.html",
    "https://flathub.org/apps/org.gnome.Epiphany",
    "https://docs.flatpak.org/en/latest/manifests.html",
    "https://snapcraft.io/docs/snapcraft-yaml-reference",
    "https://appimage.org/",
    "https://nsis.sourceforge.io/Docs/Chapter4.html",
    "https://wixtoolset.org/docs/schema/wxs/package/",
    "https://www.winehq.org/",
    "https://wiki.winehq.org/Wine_User%27s_Guide",
    "https://www.mingw-w64.org/downloads/",
    "https://discourse.gnome.org/c/platform/5",
    "https://lists.debian.org/debian-devel/2024/01/msg00012.html",
    "https://www.reddit.com/r/cpp/comments/18abcd/cpp23_features/",
    "https://twitter.com/someone/status/1745000000000000000",
    "https://www.linkedin.com/in/someone/",
    "https://www.amazon.com/dp/0321563840",
    "https://www.amazon.de/s?k=c%2B%2B+buch&ref=nb_sb_noss",
    "https://shop.example.com/products/"
    "blue-widget?variant=42&utm_source=newsletter&utm_medium=email",
    "https://www.ebay.com/itm/123456789012",
    "https://www.paypal.com/signin?returnUri=%2Fmyaccount%2Fsummary",
};

}  // namespace

std::span<const std::string_view> documentation_urls() { return kDocumentationUrls; }

std::vector<std::string> make_web_corpus(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  auto chance = [&rng](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
  };
  auto pick = [&rng](const auto& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(rng)];
  };
  auto number = [&rng](unsigned limit) {
    return std::uniform_int_distribution<unsigned>(0, limit)(rng);
  };
  std::vector<std::string> corpus;
  corpus.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string url = chance(85) ? "https://" : "http://";
    if (chance(2)) {
      url += pick(kIdnHosts);
    } else {
      if (chance(70)) {
        url += pick(kSubdomains);
        url += '.';
      }
      url += pick(kNames);
      url += '.';
      url += pick(kTlds);
    }
    if (chance(3)) {
      url += ':';
      url += std::to_string(1024 + number(60000));
    }
    for (unsigned segments = number(5); segments > 0; --segments) {
      url += '/';
      url += pick(kWords);
      if (chance(3)) url += "%20x";
    }
    if (chance(30)) url += '/';
    if (chance(45)) {
      url += '?';
      for (unsigned pairs = 1 + number(4); pairs > 0; --pairs) {
        url += pick(kKeys);
        url += '=';
        url += std::to_string(number(1u << 30));
        if (pairs > 1) url += '&';
      }
    }
    if (chance(10)) {
      url += '#';
      url += pick(kWords);
    }
    if (chance(5)) {
      for (std::size_t k = 0; k < 12 && k < url.size(); ++k) {
        if (url[k] >= 'a' && url[k] <= 'z') url[k] = static_cast<char>(url[k] - 32);
      }
    }
    corpus.push_back(std::move(url));
  }
  return corpus;
}

}  // namespace tavelmir::url::bench
