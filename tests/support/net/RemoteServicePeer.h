#pragma once
// The remote-support service for tests: one Python process on loopback serving the HTTPS API
// (TLS 1.3 minimum, or TLS 1.2 at most on request, a client certificate of the test CA required)
// and the session socket (TLS, the same client certificate; its own server certificate on
// request, else the API's), where it checks the hand-shake line
// and then plays the supporter. Started through SpawnedProcess, driven through its standard
// input (one JSON command per line) and heard through its standard output (one JSON event per
// line): every API call, every hand-shake line, every frame body the supporter receives.
//
// Commands: {"cmd":"session","value":<session object or null>}   what the poll answers
//           {"cmd":"set","key":K,"value":V}   K: "drop_auth" (the next answer carries
//             WWW-Authorization), "handshake" ("none": never answer; else the answer text, with
//             "{now}" replaced by the service's time in ms), "redirect" (the hand-shake sets
//             the session's redirected, default true), "register_body" (the raw registration
//             answer, "" for the default)
//           {"cmd":"send","hex":H}   bytes for the tool on the supporter's socket
//           {"cmd":"close"}          the supporter's socket closes
// Events:   {"ev":"ports","api":N,"socket":N}, {"ev":"call","method":..,"path":..,
//           "headers":{..lower-case names..},"body":".."}, {"ev":"connected"},
//           {"ev":"hello","line":".."}, {"ev":"frame","hex":".."}, {"ev":"closed"},
//           {"ev":"refused","error":".."} (a session-socket hand-shake that failed)
#include "support/connectivity/SpawnedProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace gantrel::test::net {

inline constexpr const char* REMOTE_SERVICE_PY = R"PY(#!/usr/bin/env python3
import argparse, http.server, json, socket, socketserver, ssl, sys, threading, time

lock = threading.Lock()
out_lock = threading.Lock()
state = {"session": None, "next": 1, "drop_auth": False, "handshake": "OK {now}", "redirect": True,
         "register_body": "", "echo": False}
supporter = {"conn": None}


def emit(event):
    with lock:
        if state["echo"]:
            return
    # Not under the state's lock: a test that reads no events for a while blocks only the
    # thread that tells one, never the commands (a close among them).
    with out_lock:
        sys.stdout.write(json.dumps(event) + "\n")
        sys.stdout.flush()


def now_ms():
    return int(time.time() * 1000)


class Api(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, body, drop=False):
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        if drop:
            self.send_header("WWW-Authorization", "Bearer")
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True

    def handle_call(self, method):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        emit({"ev": "call", "method": method, "path": self.path,
              "headers": {k.lower(): v for k, v in self.headers.items()}, "body": body})
        with lock:
            drop = state["drop_auth"]
            state["drop_auth"] = False
        if drop:
            self.reply("{}", drop=True)
            return
        if method == "POST" and self.path == "/users/register":
            try:
                name = json.loads(body).get("name", "")
            except ValueError:
                name = ""
            with lock:
                cid = "c%d" % state["next"]
                state["next"] += 1
                raw = state["register_body"]
            self.reply(raw if raw else json.dumps({"id": cid, "name": name}))
        elif self.path == "/users/session":
            with lock:
                s = state["session"]
            self.reply(json.dumps(s))
        elif self.path.startswith("/users/session/accept/"):
            with lock:
                s = state["session"]
                if s and s.get("id") == self.path[len("/users/session/accept/"):]:
                    s["clientAccepted"] = True
            self.reply("")
        elif self.path.startswith("/users/session/decline/"):
            with lock:
                state["session"] = None
            self.reply("")
        else:
            self.reply("null")

    def do_GET(self):
        self.handle_call("GET")

    def do_POST(self):
        self.handle_call("POST")


class ApiServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def unframe(buf, esc, data, out):
    for b in data:
        if esc:
            buf.append(b ^ 0xFF)
            esc = False
        elif b == 0xF2:
            esc = True
        elif b == 0xF0:
            buf.clear()
        elif b == 0xF1:
            if buf:
                out.append(bytes(buf))
            buf.clear()
        else:
            buf.append(b)
    return esc


def frame(body):
    out = bytearray(b"\xf0")
    for b in body:
        if 0xF0 <= b <= 0xF2:
            out += bytes((0xF2, b ^ 0xFF))
        else:
            out.append(b)
    out.append(0xF1)
    return bytes(out)


def serve_socket(listener, context):
    while True:
        raw, _ = listener.accept()
        try:
            conn = context.wrap_socket(raw, server_side=True)
        except (ssl.SSLError, OSError) as e:
            emit({"ev": "refused", "error": str(e)})
            raw.close()
            continue
        threading.Thread(target=session_socket, args=(conn,), daemon=True).start()


def session_socket(conn):
    emit({"ev": "connected"})
    pending = b""
    greeted = False
    buf, esc = bytearray(), False
    while True:
        try:
            data = conn.recv(65536)
        except OSError:
            data = b""
        if not data:
            break
        if not greeted:
            pending += data
            while b"\n" in pending and not greeted:
                line, pending = pending.split(b"\n", 1)
                emit({"ev": "hello", "line": line.decode("utf-8", "replace") + "\n"})
                with lock:
                    answer = state["handshake"]
                    redirect = state["redirect"]
                if answer == "none":
                    continue
                conn.sendall(answer.replace("{now}", str(now_ms())).encode("utf-8"))
                greeted = True
                with lock:
                    supporter["conn"] = conn
                    if redirect and state["session"]:
                        state["session"]["redirected"] = True
            continue
        bodies = []
        esc = unframe(buf, esc, data, bodies)
        if state["echo"]:
            conn.sendall(b"".join(frame(body) for body in bodies))
            continue
        for body in bodies:
            emit({"ev": "frame", "hex": body.hex()})
    with lock:
        if supporter["conn"] is conn:
            supporter["conn"] = None
    emit({"ev": "closed"})
    try:
        conn.close()
    except OSError:
        pass


def commands():
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        c = json.loads(line)
        if c["cmd"] == "session":
            with lock:
                state["session"] = c["value"]
        elif c["cmd"] == "set":
            with lock:
                state[c["key"]] = c["value"]
        elif c["cmd"] == "send":
            with lock:
                conn = supporter["conn"]
            if conn:
                conn.sendall(bytes.fromhex(c["hex"]))
        elif c["cmd"] == "close":
            with lock:
                conn = supporter["conn"]
                supporter["conn"] = None
            if conn:
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
    sys.exit(0)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--ca", required=True)
    p.add_argument("--tls12", action="store_true")
    p.add_argument("--socket-cert")
    p.add_argument("--socket-key")
    a = p.parse_args()

    api_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    if a.tls12:
        api_context.maximum_version = ssl.TLSVersion.TLSv1_2
    else:
        api_context.minimum_version = ssl.TLSVersion.TLSv1_3
    api_context.load_cert_chain(a.cert, a.key)
    api_context.verify_mode = ssl.CERT_REQUIRED
    api_context.load_verify_locations(a.ca)
    api = ApiServer(("127.0.0.1", 0), Api)
    api.socket = api_context.wrap_socket(api.socket, server_side=True)
    threading.Thread(target=api.serve_forever, daemon=True).start()

    sock_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    sock_context.load_cert_chain(a.socket_cert or a.cert, a.socket_key or a.key)
    sock_context.verify_mode = ssl.CERT_REQUIRED
    sock_context.load_verify_locations(a.ca)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    threading.Thread(target=serve_socket, args=(listener, sock_context), daemon=True).start()

    emit({"ev": "ports", "api": api.server_address[1], "socket": listener.getsockname()[1]})
    commands()


main()
)PY";

class RemoteServicePeer
{
public:
    struct Options
    {
        QString cert;
        QString key;
        QString clientCa;
        bool tls12Only = false;
        // The session socket's certificate; empty: the API's.
        QString socketCert;
        QString socketKey;
    };

    explicit RemoteServicePeer(const Options& options)
    {
        const QString script = m_dir.filePath(QStringLiteral("remote_service.py"));
        QFile out(script);
        if (!out.open(QIODevice::WriteOnly) || out.write(REMOTE_SERVICE_PY) < 0)
            return;
        out.close();
        QStringList args{script, "--cert", options.cert, "--key", options.key, "--ca", options.clientCa};
        if (options.tls12Only)
            args << "--tls12";
        if (!options.socketCert.isEmpty())
            args << "--socket-cert" << options.socketCert << "--socket-key" << options.socketKey;
        m_process = std::make_unique<SpawnedProcess>(QStringLiteral("python3"), args);
        if (const auto ports = waitFor(QStringLiteral("ports"), std::chrono::seconds(20))) {
            m_apiPort = static_cast<quint16>(ports->value(QStringLiteral("api")).toInt());
            m_socketPort = static_cast<quint16>(ports->value(QStringLiteral("socket")).toInt());
        }
    }

    ~RemoteServicePeer()
    {
        if (m_process) {
            m_process->closeInput();
            if (!m_process->waitForExit(std::chrono::seconds(3))) {
                m_process->kill();
                m_process->waitForExit(std::chrono::seconds(3));
            }
        }
    }

    bool ok() const { return m_apiPort != 0 && m_socketPort != 0; }
    quint16 apiPort() const { return m_apiPort; }
    quint16 socketPort() const { return m_socketPort; }

    bool command(const QJsonObject& command)
    {
        return m_process && m_process->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    }
    bool setSession(const QJsonValue& session) { return command({{"cmd", "session"}, {"value", session}}); }
    bool set(const QString& key, const QJsonValue& value)
    {
        return command({{"cmd", "set"}, {"key", key}, {"value", value}});
    }
    bool send(const QByteArray& bytes)
    {
        return command({{"cmd", "send"}, {"hex", QString::fromLatin1(bytes.toHex())}});
    }
    bool closeSupporter() { return command({{"cmd", "close"}}); }

    // The next event of the kind (earlier events of other kinds are kept for later waits), or
    // nothing on time-out. `match` may ask more of the event.
    std::optional<QJsonObject> waitFor(const QString& kind, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                       const std::function<bool(const QJsonObject&)>& match = {})
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        const auto wanted = [&](const QJsonObject& event) {
            return event.value(QStringLiteral("ev")).toString() == kind && (!match || match(event));
        };
        for (auto it = m_events.begin(); it != m_events.end(); ++it) {
            if (wanted(*it)) {
                QJsonObject found = *it;
                m_events.erase(it);
                return found;
            }
        }
        // Only the events that come now are looked at (a peer that sends many stays linear).
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (!m_process || left.count() <= 0)
                return std::nullopt;
            if (const auto line = m_process->readLine(left)) {
                const QJsonDocument event = QJsonDocument::fromJson(*line);
                if (!event.isObject())
                    continue;
                if (wanted(event.object()))
                    return event.object();
                m_events.push_back(event.object());
            }
        }
    }

    // Every event received so far of the kind, taken.
    std::vector<QJsonObject> takeAll(const QString& kind)
    {
        while (const auto line = m_process->readLine(std::chrono::milliseconds(30))) {
            const QJsonDocument event = QJsonDocument::fromJson(*line);
            if (event.isObject())
                m_events.push_back(event.object());
        }
        std::vector<QJsonObject> out;
        for (auto it = m_events.begin(); it != m_events.end();) {
            if (it->value(QStringLiteral("ev")).toString() == kind) {
                out.push_back(*it);
                it = m_events.erase(it);
            } else {
                ++it;
            }
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SpawnedProcess> m_process;
    quint16 m_apiPort = 0;
    quint16 m_socketPort = 0;
    std::deque<QJsonObject> m_events;
};

} // namespace gantrel::test::net
