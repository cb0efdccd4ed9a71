"""Runs provider_snapshot.py as the application does, against a server on this machine."""

import copy
import http.server
import importlib
import json
import pathlib
import re
import resource
import ssl
import subprocess
import sys
import tempfile
import threading
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "resources" / "provider_snapshot.py"
VERSION = re.search(r"project\(vexlo VERSION (\S+)", (ROOT / "CMakeLists.txt").read_text())[1]
KEY = "sk-S3cret"
OLD = b'{"observed_at": 1, "windows": [{"name": "Old", "used_percent": 5}]}\n'
NOVEMBER, OCTOBER_26, NOVEMBER_8 = 1793491200, 1793023200, 1794139200

sys.dont_write_bytecode = True
sys.path.insert(0, str(SCRIPT.parent))
script = importlib.import_module(SCRIPT.stem)


def zai(*limits, **members):
    return {"code": 200, "success": True, "data": {"limits": list(limits)}, **members}


def copilot(premium, **members):
    return {
        "copilot_plan": "individual_pro",
        "quota_reset_date_utc": "2026-11-01T00:00:00.000Z",
        "quota_snapshots": {
            "chat": {"unlimited": True, "entitlement": 0, "percent_remaining": 9.0},
            "completions": {"entitlement": "0", "percent_remaining": 100.0},
            "premium_interactions": premium,
        },
        **members,
    }


PATHS = {
    "openrouter": "/api/v1/key",
    "zai": "/api/monitor/usage/quota/limit",
    "ollama": "/api/balance",
    "copilot": "/copilot_internal/user",
}
FREE = {"limit": 1000, "remaining": 850, "used": 150}
CAPPED = {"limit": 20, "limit_remaining": 14.5, "limit_reset": "monthly", "usage": 131.25}
UNCAPPED = {"limit": None, "limit_remaining": None, "limit_reset": None}
MANAGEMENT = {**UNCAPPED, "is_management_key": True, "free_model_daily_requests": FREE}
TOKENS = {"type": "TOKENS_LIMIT", "unit": 3, "number": 5, "percentage": 12,
          "nextResetTime": 1793010000500}
WEEK = {"type": "CREDIT_LIMIT", "unit": 6, "number": 1, "usage": 60000, "currentValue": 9000}
TOOLS = {"type": "TIME_LIMIT", "unit": 5, "number": 1, "percentage": 100}
MONTH = {"balance_usd": 45, "allowance_usd": 60, "period": {"until": "2026-11-08T12:00:00Z"}}
SESSION = {"remaining_percent": 82.5, "resets_at": "2026-10-26T15:00:00.25+01:00"}
PREMIUM = {"unlimited": False, "entitlement": 1500, "percent_remaining": 75.0,
           "quota_reset_at": NOVEMBER + 9}
OVERRUN = {"entitlement": "50", "percent_remaining": -0.33, "quota_reset_at": 0}
FREE_PLAN = {"monthly_quotas": {"chat": 50, "completions": 2000},
             "limited_user_quotas": {"chat": 20, "completions": 1500},
             "limited_user_reset_date": "2026-11-01"}

# provider, answer, (name, used percent, reset or its period) of the windows, error
SAMPLES = [
    ("openrouter", {"data": {**CAPPED, "free_model_daily_requests": FREE}},
     [("Key credit", 27.5, "monthly"), ("Free daily", 15, "daily")], None),
    ("openrouter", {"data": {"limit": 0, "limit_remaining": 0, "limit_reset": "yearly"}},
     [("Key credit", 100, None)], None),
    ("openrouter", {"data": UNCAPPED}, [], None),
    ("zai", zai(WEEK, TOOLS, TOKENS, {**TOKENS, "percentage": 99}, {**TOKENS, "unit": 9}),
     [("5-hour", 12, 1793010000.5), ("Weekly", 15, None)], None),
    ("zai", zai({"type": "TOKENS_LIMIT", "percentage": 3}, {**WEEK, "usage": 0}),
     [("5-hour", 3, None)], None),
    ("ollama", {"included": MONTH, "purchased": {"balance_usd": 12.5}},
     [("Monthly", 25, NOVEMBER_8)], None),
    ("ollama", {"included": {"session": SESSION,
                             "weekly": {"remaining_percent": 9, "resets_at": "2026-11-01"}}},
     [("Session", 17.5, OCTOBER_26), ("Weekly", 91, NOVEMBER)], None),
    ("ollama", {"included": {"allowance_usd": 0}, "purchased": {"balance_usd": 12.5}},
     [], "Pay as you go: $12.50 credit left"),
    ("copilot", copilot(PREMIUM, token_based_billing=True),
     [("Credits", 25, NOVEMBER + 9)], None),
    ("copilot", copilot(OVERRUN), [("Premium", 100, NOVEMBER)], None),
    ("copilot", FREE_PLAN, [("Chat", 60, NOVEMBER), ("Completions", 25, NOVEMBER)], None),
]


class Service:
    """An HTTP server on a free port that notes (path, headers) and gives prepared answers."""

    def __init__(self, certificate=None):
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                service.requests.append((self.path, self.headers))
                status, headers, body = service.answers.get(self.path, (404, {}, b"{}"))
                self.send_response(status)
                for name, value in headers.items():
                    self.send_header(name, value)
                self.end_headers()
                try:
                    body(self.wfile) if callable(body) else self.wfile.write(body)
                except OSError:
                    pass  # the client has gone

            def do_CONNECT(self):
                service.requests.append((self.path, self.headers))
                self.send_error(502)

            def log_message(self, *args):
                pass

        self.requests, self.answers, self.stop = [], {}, threading.Event()
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.handle_error = lambda *args: None
        if certificate:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(certificate)
            self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.port = self.server.server_port
        self.url = f"{'https' if certificate else 'http'}://127.0.0.1:{self.port}"
        threading.Thread(target=self.server.serve_forever, args=(0.01,), daemon=True).start()

    def drip(self, stream):
        while not self.stop.wait(0.05):
            stream.write(b" ")
            stream.flush()

    def close(self):
        self.stop.set()
        self.server.shutdown()
        self.server.server_close()


class ProviderSnapshotTest(unittest.TestCase):
    def setUp(self):
        temporary = tempfile.TemporaryDirectory()
        self.addCleanup(temporary.cleanup)
        self.home = pathlib.Path(temporary.name)
        self.support = self.home / "data" / "Gridwell"
        self.service = self.start()

    def start(self, **options):
        service = Service(**options)
        self.addCleanup(service.close)
        return service

    def file(self, provider):
        return self.support / f"{provider}-usage.json"

    def keep_old(self, provider, contents=OLD):
        self.support.mkdir(parents=True, exist_ok=True)
        self.file(provider).write_bytes(contents)

    def answer(self, provider, body, status=200, headers={}):
        body = json.dumps(body).encode() if isinstance(body, (dict, list)) else body
        self.service.answers[PATHS[provider]] = (status, headers, body)

    def run_script(self, provider, key=KEY, arguments=None, status=0, preexec_fn=None, **variables):
        """The printed object, after what holds for every run."""
        override = script.PROVIDERS[provider].override if provider in PATHS else "VEXLO_NONE"
        arguments = ["--key-stdin"] * (key is not None) if arguments is None else arguments
        environment = {"HOME": str(self.home), "XDG_DATA_HOME": str(self.home / "data"),
                       "PATH": "/usr/bin", override: self.service.url, **variables}
        key = key.encode() if isinstance(key, str) else key
        run = subprocess.run(
            [sys.executable, "-W", "error", SCRIPT, provider, *arguments],
            env={name: value for name, value in environment.items() if value is not None},
            input=(key or b"") + b"\n", capture_output=True, timeout=60, preexec_fn=preexec_fn)
        self.printed = run.stdout
        self.assertEqual((run.stderr, run.returncode), (b"", status))
        self.assertRegex(run.stdout, rb"\A[ -~]{1,4000}\n\Z")
        files = [path for path in self.home.rglob("*") if path.is_file()]
        written = b"".join(path.read_bytes() for path in files) + run.stdout
        self.assertNotIn(b"S3cret", written)
        # In the snapshots alone: a test's own certificate may spell anything.
        snapshots = [path.read_bytes() for path in files if path.suffix == ".json"]
        self.assertNotRegex(b"".join(snapshots) + run.stdout, rb"NaN|Infinity")
        self.assertEqual([path.name for path in files if "vexlo-" in path.name], [])
        return json.loads(run.stdout)

    def check_failure(self, provider, error, kept=True, **options):
        """`error` without windows; the file with windows is `kept` or holds what was printed."""
        self.keep_old(provider)
        document = self.run_script(provider, **options)
        self.assertEqual((document["windows"], document.get("error")), ([], error))
        self.assertEqual(self.file(provider).read_bytes(), OLD if kept else self.printed)

    def test_samples(self):
        for provider, body, expected, error in SAMPLES:
            with self.subTest(provider=provider, expected=expected):
                self.answer(provider, body)
                document = self.run_script(provider)
                windows = []
                for name, used, reset in expected:
                    if isinstance(reset, str):
                        reset = script.next_reset(reset, document["observed_at"])
                    known = {} if reset is None else {"resets_at": reset}
                    windows.append({"name": name, "used_percent": used, **known})
                self.assertEqual((document["windows"], document.get("error")), (windows, error))
                self.assertEqual(self.file(provider).read_bytes(), self.printed)
                self.assertEqual(self.file(provider).stat().st_mode & 0o777, 0o600)
                (path, headers), = self.service.requests
                self.service.requests.clear()
                key = KEY if provider == "zai" else f"Bearer {KEY}"
                self.assertEqual((path, headers["Authorization"]), (PATHS[provider], key))
                self.assertEqual(headers["User-Agent"], f"Vexlo/{VERSION}")
        self.assertEqual(self.support.stat().st_mode & 0o777, 0o700)

    def test_management_key_adds_the_account(self):
        self.answer("openrouter", {"data": MANAGEMENT})
        account = b'{"data": {"total_credits": 80, "total_usage": 60}}'
        for body, expected, limit in (
            (account, {"Free daily": 15, "Credits": 75}, "lots"),
            (b"[]", {"Free daily": 15}, "99"),
            (self.service.drip, {"Free daily": 15}, "3"),
        ):
            self.service.answers["/api/v1/credits"] = (200, {}, body)
            document = self.run_script("openrouter", VEXLO_TIMEOUT=limit)
            self.assertEqual({w["name"]: w["used_percent"] for w in document["windows"]}, expected)

    def test_next_reset(self):
        day = 86400
        monday = 1793577600  # 2 November 2026
        for period, now, expected in (
            ("daily", monday - 1, monday),
            ("daily", monday, monday + day),
            ("weekly", monday - 1, monday),
            ("weekly", monday, monday + 7 * day),
            ("monthly", NOVEMBER - 1, NOVEMBER),
            ("monthly", NOVEMBER, NOVEMBER + 30 * day),
            ("monthly", NOVEMBER + 60 * day, NOVEMBER + 61 * day),  # 31 December
            ("fortnightly", monday, None),
        ):
            self.assertEqual(script.next_reset(period, now), expected, (period, now))

    def test_statuses(self):
        slow, spent = {"Retry-After": "60"}, {"X-RateLimit-Remaining": "0"}
        refused = "This GitHub token can't read Copilot usage"
        for provider, status, headers, body, error, kept in (
            ("openrouter", 401, {}, {}, "OpenRouter rejected the API key", False),
            ("openrouter", 402, {}, {}, "Could not read OpenRouter usage", True),
            ("openrouter", 503, slow, b"", "OpenRouter is not available right now", True),
            ("zai", 200, {}, {"code": 1003, "success": False}, "Z.ai rejected the API key", False),
            ("zai", 429, {}, {"error": {"code": "1309"}}, "Z.ai plan expired", False),
            ("zai", 200, {}, {"error": {"code": "1302"}}, "Z.ai is limiting requests", True),
            ("zai", 200, {}, zai(TOKENS, code=500), "Could not read Z.ai usage", True),
            ("zai", 200, {}, zai(TOKENS, success=False), "Could not read Z.ai usage", True),
            ("ollama", 403, {}, {}, "Ollama account suspended", False),
            ("ollama", 429, slow, {}, "Ollama is limiting requests", True),
            ("copilot", 401, {}, {}, "GitHub rejected the token. Run: gh auth login", False),
            ("copilot", 404, {}, {}, refused, False),
            ("copilot", 403, spent, {}, "GitHub is limiting requests", True),
            ("copilot", 403, {"X-RateLimit-Remaining": "7"}, {}, refused, False),
        ):
            with self.subTest(provider=provider, status=status, error=error):
                self.answer(provider, body, status, headers)
                self.check_failure(provider, error, kept)

    def test_bodies_that_are_no_answer(self):
        too_large = b'{"data": {"limit": 1}}' + b" " * (2 << 20)
        for body in (b"", b"<html>", b"[1]", b"{}", b'{"data": ', too_large, b"[" * 100_000,
                     b'{"x":' * 100_000, b"\xff\xfe\xfd"):
            with self.subTest(body=body[:20]):
                self.answer("openrouter", body)
                self.check_failure("openrouter", "Could not read OpenRouter usage")

    def test_wrong_values_drop_their_window_only(self):
        def places(value, path=()):
            yield path
            if isinstance(value, (dict, list)):
                for key in value if isinstance(value, dict) else range(len(value)):
                    yield from places(value[key], path + (key,))

        def replaced(value, path, new):
            if not path:
                return new
            value = copy.copy(value)
            value[path[0]] = replaced(value[path[0]], path[1:], new)
            return value

        wrong = ("true", "NaN", "-Infinity", "1e999", "-1e308", "1e308", "1e-320", "9" * 5000,
                 "null", '"text"', '"nan"', '"2026-02-30"', "[]", "[[]]", "{}")
        bodies = [sample[:2] for sample in SAMPLES] + [("openrouter", {"data": MANAGEMENT})]
        for provider, body in bodies:
            for path in places(body):
                for value in wrong:
                    text = json.dumps(replaced(body, path, "HERE")).replace('"HERE"', value)
                    document = script.parsed(text.encode())
                    ask = lambda path: document if isinstance(document, dict) else {}
                    definition = script.PROVIDERS[provider]
                    with self.subTest(provider=provider, path=path, value=value[:9]):
                        script.zai_failure(document)
                        try:
                            outcomes = list(definition.read(ask, definition, 1793000000))
                        except script.Failure:
                            continue
                        for window in json.loads(script.snapshot_text(outcomes[-1], 0))["windows"]:
                            self.assertTrue(0 <= window["used_percent"] <= 100, window)
                            self.assertTrue(0 < window.get("resets_at", 1) < 8.64e12, window)
        for value in ("true", "NaN", "1e999", '"12"', "[]"):
            text = json.dumps(zai({**TOKENS, "percentage": "HERE"}, WEEK)).replace('"HERE"', value)
            outcome, = script.read_zai(lambda path: script.parsed(text.encode()), None, 0)
            self.assertEqual([window["name"] for window in outcome.windows], ["Weekly"], value)

    def test_redirects_are_not_followed(self):
        other = self.start()
        for status in (301, 303, 307, 308):
            self.answer("copilot", b"", status, {"Location": other.url + "/copilot_internal/user"})
            self.check_failure("copilot", "Could not read Copilot usage")
        self.assertEqual(other.requests, [])

    def test_time_and_network(self):
        self.answer("ollama", self.service.drip)
        self.check_failure("ollama", "Can't reach Ollama", VEXLO_TIMEOUT="1")
        closed = Service()
        closed.close()
        self.check_failure("ollama", "Can't reach Ollama", VEXLO_OLLAMA_URL=closed.url)
        self.check_failure("ollama", "Can't reach Ollama", VEXLO_OLLAMA_URL=None,
                           https_proxy="http://proxy.invalid:3128", VEXLO_TIMEOUT="5")

    def test_proxies_see_no_key_and_none_stands_before_this_machine(self):
        proxy = self.start()
        self.check_failure("zai", "Can't reach Z.ai", VEXLO_ZAI_URL=None, HTTPS_PROXY=proxy.url)
        (path, headers), = proxy.requests
        self.assertEqual((path, headers["Authorization"]), ("api.z.ai:443", None))
        self.answer("zai", zai(TOKENS))
        self.assertTrue(self.run_script("zai", http_proxy=proxy.url)["windows"])
        self.assertEqual(len(proxy.requests), 1)

    def test_certificates(self):
        certificate = self.home / "certificate.pem"
        public = self.home / "public.pem"
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=vexlo test",
             "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", certificate, "-out", public],
            check=True, capture_output=True)
        with certificate.open("ab") as file:
            file.write(public.read_bytes())
        plain, self.service = self.service, self.start(certificate=certificate)
        self.answer("ollama", {"included": MONTH})
        self.check_failure("ollama", "Can't verify Ollama's certificate")
        self.assertEqual(self.service.requests, [])
        secrets = self.home / "secrets"
        trusted = {"SSL_CERT_FILE": str(public), "SSLKEYLOGFILE": str(secrets)}
        self.assertTrue(self.run_script("ollama", **trusted)["windows"])
        self.assertFalse(secrets.exists())
        no_tls = plain.url.replace("http", "https")
        self.check_failure("ollama", "Can't reach Ollama", VEXLO_OLLAMA_URL=no_tls)

    def test_bad_keys_are_not_sent(self):
        rejected = {"openrouter": "OpenRouter rejected the API key",
                    "copilot": "GitHub rejected the token. Run: gh auth login"}
        for key in ("sk-S3\ncret-S3cret", "sk-S3cret\r\nX-Other: 1", "S3cretß", b"S3cret\xff",
                    "S3cret" * 1700, "S3cret\0"):
            for provider, error in rejected.items():
                self.check_failure(provider, error, kept=False, key=key)
        for key in ("", " \t\n", None):
            missing = "Add an OpenRouter API key in Settings"
            self.check_failure("openrouter", missing, kept=False, key=key)
        self.assertEqual(self.service.requests, [])

    def test_other_origins_are_on_this_machine_only(self):
        self.answer("openrouter", {"data": CAPPED})
        port = self.service.port
        for url in ("", f"http://127.0.0.1:{port}@example.invalid", "http://10.0.0.1",
                    f"http://127.0.0.1.invalid:{port}", f"http://user@127.0.0.1:{port}",
                    f"http://127.0.0.1:{port}/x", f"http://127.0.0.1:{port}\n",
                    f"127.0.0.1:{port}", "file:///etc/passwd"):
            unread = "Could not read OpenRouter usage"
            self.check_failure("openrouter", unread, VEXLO_OPENROUTER_URL=url)
        self.assertEqual(self.service.requests, [])
        local = f"http://localhost:{port}/"
        self.assertTrue(self.run_script("openrouter", VEXLO_OPENROUTER_URL=local)["windows"])

    def test_gh(self):
        gh = self.home / "bin" / "gh"
        gh.parent.mkdir()
        self.answer("copilot", copilot(PREMIUM))
        no_token = "Add a GitHub token in Settings or run: gh auth login"
        variables = {"PATH": f"{gh.parent}:/usr/bin:/bin", "key": None, "VEXLO_TIMEOUT": "6"}
        call = '[ "$*" = "auth token --hostname github.com" ]'
        for body, error, kept in (
            (f'read x && exit 1; {call} && echo gho_S3"cret"', None, False),
            ("echo no oauth token >&2; exit 1", no_token, False),
            ("exec sleep 60", no_token, True),  # waits for the keyring
        ):
            gh.write_text(f"#!/bin/sh\n{body}\n")
            gh.chmod(0o700)
            if error:
                self.check_failure("copilot", error, kept, **variables)
            else:
                self.assertTrue(self.run_script("copilot", **variables)["windows"])
        gh.unlink()
        self.check_failure("copilot", no_token, kept=False, key=None)
        (_, headers), = self.service.requests
        self.assertEqual(headers["Authorization"], "Bearer gho_S3cret")

    def test_files_without_limits_are_not_kept(self):
        self.answer("zai", b"", 503)
        for contents in (None, b"", b'{"windows": []}', b'{"windows": [{"used_percent": "5"}]}',
                         b'{"windows": 7}', b"[" * 100_000):
            if contents is not None:
                self.keep_old("zai", contents)
            self.run_script("zai")
            self.assertEqual(self.file("zai").read_bytes(), self.printed)

    def test_files_that_cannot_be_written(self):
        self.answer("zai", zai(TOKENS))
        self.keep_old("zai")
        full = lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (8, 8))
        self.assertTrue(self.run_script("zai", preexec_fn=full)["windows"])
        self.assertEqual(self.file("zai").read_bytes(), OLD)
        below = str(self.file("zai") / "below")
        self.assertTrue(self.run_script("zai", VEXLO_SUPPORT_DIR=below)["windows"])
        self.file("zai").unlink()
        self.file("zai").mkdir()
        self.assertTrue(self.run_script("zai")["windows"])
        told = self.home / "told"
        self.run_script("zai", VEXLO_SUPPORT_DIR=str(told))
        self.assertEqual((told / "zai-usage.json").read_bytes(), self.printed)

    def test_unknown_arguments(self):
        for arguments in (["cursor"], [""], ["zai", KEY], ["zai", "--key-stdin", "x"],
                          ["--key-stdin"]):
            self.run_script(arguments[0], arguments=arguments[1:], status=2)
        self.assertFalse(self.support.exists())


if __name__ == "__main__":
    unittest.main()
