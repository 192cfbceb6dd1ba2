"""The connect server with a full descriptor table: started under a low RLIMIT_NOFILE
(soft and hard), filled with connections that hold their descriptors, it must keep
serving the clients it has, keep its log short, stop on SIGTERM and serve again once
descriptors are free."""
import signal
import socket
import time

from conftest import read_all

UP_TO_DATE = bytes([0xC1, 0x03, 0x02])
GREETING = bytes([0xC1, 0x04, 0x00, 0x01])
LIMIT = 24          # descriptors of the server process, its own few included
FILLERS = 40        # more connections than it can hold


def write_catalogue(path):
    path.write_text('// catalogue\n"1.0.0"\n')


def start_full_server(tmp_path, start_server):
    catalogue = tmp_path / "version.cvd"
    write_catalogue(catalogue)
    server = start_server({"catalogue": catalogue, "client_timeout_ms": "120000",
                           "max_per_address": "0", "mirror_check_interval_ms": "0"},
                          descriptor_limit=LIMIT)
    held = socket.create_connection(("127.0.0.1", server.port), timeout=5)
    assert held.recv(4) == GREETING
    fillers = []
    for _ in range(FILLERS):
        # The kernel completes the handshake from the backlog whether or not the
        # server takes the connection.
        fillers.append(socket.create_connection(("127.0.0.1", server.port), timeout=5))
    assert server.wait_for_log("out of file descriptors", timeout=10)
    return server, held, fillers


def close_all(sockets):
    for sock in sockets:
        sock.close()


def test_full_table_keeps_serving_logs_little_and_recovers(tmp_path, start_server):
    server, held, fillers = start_full_server(tmp_path, start_server)
    try:
        # A client it already holds is still answered while the table is full.
        held.sendall(bytes([0xC1, 0x06, 0x05, 1, 0, 0]))
        assert read_all(held, timeout=10) == UP_TO_DATE
        held.close()
        # Give a spinning loop time to show itself in the log.
        time.sleep(2.5)
        lines = server.log().splitlines()
        assert len(lines) < 40, f"{len(lines)} log lines, last: {lines[-3:]}"
        assert not any("dropped a connection" in line for line in lines)
    finally:
        close_all(fillers)
    # Every filler has gone: a new client is served again.
    end = time.monotonic() + 20
    while True:
        try:
            with socket.create_connection(("127.0.0.1", server.port), timeout=5) as sock:
                assert sock.recv(4) == GREETING
                sock.sendall(bytes([0xC1, 0x06, 0x05, 1, 0, 0]))
                if read_all(sock, timeout=5) == UP_TO_DATE:
                    break
        except (ConnectionError, socket.timeout, AssertionError):
            pass
        assert time.monotonic() < end, "not served again after the clients left"
        time.sleep(0.2)
    assert server.stop(timeout=20) == 0


def test_full_table_still_stops_on_sigterm(tmp_path, start_server):
    server, held, fillers = start_full_server(tmp_path, start_server)
    try:
        server.proc.send_signal(signal.SIGTERM)
        # A generous bound: a stop takes milliseconds; a loop that ignores the
        # signal never ends.
        assert server.proc.wait(timeout=20) == 0
        assert "stopping on SIGTERM" in server.log()
    finally:
        close_all(fillers)
        held.close()
