#!/usr/bin/python3
"""The real tavelmir-desktop under Xvfb + openbox: the service is told the user's languages.
With a German desktop (LANGUAGE=de, LANG=de_DE.UTF-8) the first request's Accept-Language and
the page's navigator.language are German; without any language setting the shell still runs.

Run: languages_e2e.py --shell PATH --cert-dir DIR [unittest arguments]
"""
import harness

LANGUAGE_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Tavelmir</title>
</head><body><p>Languages</p><script>
fetch("/report?" + new URLSearchParams({event: "languages", language: navigator.language,
                                        languages: navigator.languages.join(",")}),
      {mode: "no-cors"});
</script></body></html>"""


class LanguagesTest(harness.ShellTestCase):
    CTEST_PREFIX = "e2e_languages_"

    def first_page_request(self):
        return harness.wait_for(
            lambda: next((entry for entry in self.service.requests_with_languages()
                          if entry[0].startswith("GET / ")), None),
            30, "the service's first page request")

    def page_languages(self):
        return harness.wait_for(lambda: self.reports("languages"), 30,
                                "the page's report of its languages")[0]

    def test_a_german_desktop_tells_the_service_german_first(self):
        self.start_session(page=LANGUAGE_PAGE)
        self.launch(env={"LANGUAGE": "de_AT:de:en", "LANG": "de_DE.UTF-8", "LC_ALL": ""})
        _, _, accepted = self.first_page_request()
        self.assertRegex(accepted, r"^de-AT\b", "German of Austria first")
        self.assertIn("de", accepted.split(",")[1], accepted)
        reported = self.page_languages()
        # WebKit tells the page the first of them; navigator.languages holds it alone.
        self.assertEqual(reported["language"].lower(), "de-at", reported)
        self.assertEqual(reported["languages"].split(",")[0].lower(), "de-at", reported)

    def test_a_desktop_without_a_language_setting_still_loads_the_service(self):
        self.start_session(page=LANGUAGE_PAGE)
        self.launch(env={"LANGUAGE": "", "LANG": "C.UTF-8", "LC_ALL": "", "LC_MESSAGES": ""})
        request, _, _ = self.first_page_request()
        self.assertTrue(request.startswith("GET / "))
        self.assertTrue(self.page_languages()["language"], "the engine's own default")


if __name__ == "__main__":
    harness.main()
