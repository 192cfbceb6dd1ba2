"""The demo's second step, with a signing key: a fourth version is published signed,
then one of its served files is changed on the FTP server, as a hostile mirror would.
The launcher, started again in the demo game directory, fetches it, finds that it does
not match the signed manifest, refuses the version and installs nothing of it. Then
the catalogue from before the fourth version, genuinely signed, is served again, as a
mirror replaying it would, and the player asks for a repair (which always fetches the
catalogue): the launcher, which has verified a newer one, refuses it."""

import shutil
import subprocess
import time

STATUS = 1020
TAMPERED_VERSION = "1.0.4"
DAMAGED_TEXT = 148
ROLLED_BACK_TEXT = 150
CATALOGUE_FILES = ("version.cvd", "version.cvd.sig2", "version.cvd.sig")


def catalogue_text(build, number):
    for line in (build / "win" / "message.ctf").read_text(encoding="utf-8").splitlines():
        head, _, text = line.partition("\t")
        if head == str(number):
            return text
    raise RuntimeError(f"no text {number} in message.ctf")


def publish_tampered_version(demo, trees, ftproot):
    """Builds 1.0.4 (a changed client.dat) signed, then flips one byte of the file as
    served. Returns the served file's path."""
    from demo import filler, run_tool, write
    tree = trees[-1].parent / "tree4"
    shutil.rmtree(tree, ignore_errors=True)
    shutil.copytree(trees[-1], tree)
    write(tree / "client.dat", filler(6, 3_100_000))
    before = {p.name for p in ftproot.iterdir() if p.is_dir()}
    run_tool([str(demo.tool("zr-patch-builder")), "build", "--old", str(trees[-1]), "--new", str(tree),
              "--root", str(ftproot), "--version", TAMPERED_VERSION, "--sign", str(demo.key)])
    directory = next(p for p in ftproot.iterdir() if p.is_dir() and p.name not in before)
    served = next(directory.glob("client.dat*"))
    data = bytearray(served.read_bytes())
    data[len(data) // 2] ^= 0x01
    served.write_bytes(bytes(data))
    return served


def run_until_refused(demo, game, number, shot, *switches):
    """Starts the launcher in the game directory and waits for text `number` in its
    status line; takes the screenshot `shot` then, and closes the launcher. Returns
    the last status seen."""
    from demo import log
    launcher = demo.spawn(["wine", "zr.exe", *switches], cwd=game, env=demo.env)
    expected = catalogue_text(demo.build, number)
    status = ""
    deadline = time.monotonic() + 180
    while time.monotonic() < deadline and status != expected:
        state = demo.probe("info", "ZR Auto Update")
        status = next((c["text"] for c in state.get("children", []) if c["id"] == STATUS), "")
        time.sleep(0.3)
    if status == expected:
        demo.screenshot(shot)
        if demo.shot_names and demo.shot_names[-1].name.endswith(shot + ".png"):
            log(f"screenshot: {demo.shot_names[-1]}")
    # After a failed update the first Close may only stop the session: press it again.
    for _ in range(3):
        demo.probe("close", "ZR Auto Update")
        try:
            launcher.wait(timeout=5)
            break
        except subprocess.TimeoutExpired:
            pass
    return status


def refuse_tampered_version(demo, game, trees, ftproot):
    """Runs the second step; returns the problems found."""
    from demo import log
    replayed = {name: (ftproot / name).read_bytes() for name in CATALOGUE_FILES if (ftproot / name).exists()}
    served = publish_tampered_version(demo, trees, ftproot)
    log(f"published {TAMPERED_VERSION} signed, then changed one byte of {served.relative_to(ftproot)} "
        "on the FTP server")
    before = (game / "client.dat").read_bytes()
    status = run_until_refused(demo, game, DAMAGED_TEXT, "tampered-refused")
    problems = []
    if status != catalogue_text(demo.build, DAMAGED_TEXT):
        problems.append(f"the tampered version was not refused (status \"{status}\")")
    else:
        log(f"the launcher refused {TAMPERED_VERSION}: \"{status}\"")
    if (game / "client.dat").read_bytes() != before:
        problems.append("client.dat of the tampered version was installed")
    config = (game / "config.ini").read_text(errors="replace")
    if served.parent.name in config:
        problems.append("the tampered version was stored in config.ini")
    if not problems:
        log(f"nothing of {TAMPERED_VERSION} was installed; the game directory still holds 1.0.3")
        problems = refuse_replayed_catalogue(demo, game, ftproot, replayed)
    return problems


def refuse_replayed_catalogue(demo, game, ftproot, replayed):
    """Serves the catalogue and signatures from before the fourth version again."""
    from demo import log
    for name, data in replayed.items():
        (ftproot / name).write_bytes(data)
    log("served the catalogue from before 1.0.4 again, with its genuine signature; starting zr.exe /verify")
    status = run_until_refused(demo, game, ROLLED_BACK_TEXT, "rollback-refused", "/verify")
    if status != catalogue_text(demo.build, ROLLED_BACK_TEXT):
        return [f"the replayed catalogue was not refused (status \"{status}\")"]
    log(f"the launcher refused the replayed catalogue: \"{status}\"")
    return []
