import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
import launcher as zr  # noqa: E402
import window_support as ws  # noqa: E402
from connect_fixture import ConnectServer  # noqa: E402


@pytest.fixture(autouse=True)
def no_newest_catalogue():
    """The newest catalogue versions a keyed launcher remembers live in the shared
    prefix's registry: each test starts without them."""
    if not zr.available():
        for value in ("NewestRelease", "NewestTest"):
            ws.reg("delete", ws.SETTINGS_KEY, "/v", value, "/f")


@pytest.fixture
def launcher(tmp_path):
    reason = zr.available()
    if reason:
        pytest.skip(reason)
    instances = []

    def make(name="game"):
        inst = zr.Launcher(tmp_path / name)
        instances.append(inst)
        return inst

    yield make
    for inst in instances:
        inst.stop()


@pytest.fixture
def server(tmp_path):
    servers = []

    def start(*args):
        s = ConnectServer(tmp_path / f"server{len(servers)}.log", *args)
        servers.append(s)
        return s

    yield start
    for s in servers:
        s.stop()
