"""The README as a file: what `--write` and `--check` open, what they refuse,
what `--write` leaves behind, and what other users can do in between.

Run as: python3 test_readme_file.py [RUNNER ...] /path/to/quillmark (see harness.py)

The tests that need two users other than the one running them (another uid
that swaps the file, or reads the temporary file) run where the tests run as
root, through setpriv, against a Linux binary; elsewhere they are skipped, and
say why. The test of a README mounted on its own needs root and unshare, to
mount it in a mount namespace of its own. The tests that act between the
steps of a replacement need a build with test hooks (a CMake debug build sets
QUILLMARK_TEST_HOOKS=1 for them); elsewhere they are skipped. The tests of
access control lists and extended attributes run on Linux, with the acl and
attr tools, where the test's folder takes both; the failure of a list that
can't be copied is made with strace.
"""

import contextlib
import os
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import harness
from harness import COMMAND, UNDER_WINE, WINDOWS, comparable, os_error


START = "<!-- quillmark start -->"
END = "<!-- quillmark end -->"
MANIFEST = "[features]\n## Fast mode.\nfast = []\n"
STALE = (START + "\nold\n" + END + "\n").encode()
UPDATED = (START + "\n* **`fast`** \u2014  Fast mode.\n" + END + "\n").encode()
PERMISSION_DENIED = 'Os { code: 13, kind: PermissionDenied, message: "Permission denied" }'
CHANGED = "the file changed while it was being updated; nothing was written"
CHANGED_WHILE_READ = "the file changed while it was being read"

HOOKS = os.environ.get("QUILLMARK_TEST_HOOKS") == "1"
IS_ROOT = hasattr(os, "geteuid") and os.geteuid() == 0
# The binary's platform: a Windows binary under Wine runs beside a Linux Python.
POSIX = os.name == "posix" and not WINDOWS
LINUX = sys.platform.startswith("linux") and not WINDOWS
CAN_SWITCH_USERS = IS_ROOT and shutil.which("setpriv") is not None and POSIX
ACCESS_DENIED = os_error((13, "PermissionDenied", "Permission denied"),
                         (5, "PermissionDenied", "Access is denied."))
# Wine's GetFinalPathNameByHandleW fails (ERROR_MORE_DATA, whatever the buffer)
# for a path longer than MAX_PATH, which a 255-byte name in a temporary folder is.
WINE_LONG_PATHS = "Wine's GetFinalPathNameByHandleW fails for a path longer than MAX_PATH"
# Two users that exist only as numbers: the README's owner, and another local user.
VICTIM = 4242
OTHER = 4243


def as_user(uid, command):
    """The command run as `uid` (with that group and no others), or as it is for None."""
    if uid is None:
        return command
    return ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups", "--", *command]


def run(*args, cwd=None, uid=None, env=None, umask=None):
    preexec = (lambda: os.umask(umask)) if umask is not None else None
    return subprocess.run(as_user(uid, [*COMMAND, *args]), capture_output=True, cwd=cwd,
                          timeout=60, env=env, preexec_fn=preexec)


class Paused:
    """The command started with a pause at one step of the replacement; the
    test acts, then resumes it."""

    def __init__(self, test, step, args, cwd, uid=None, env=None, umask=None):
        self.folder = Path(tempfile.mkdtemp(prefix="quillmark-pause-"))
        self.folder.chmod(0o777)
        environment = dict(os.environ if env is None else env)
        environment["QUILLMARK_TEST_PAUSE"] = step + ":" + str(self.folder)
        preexec = (lambda: os.umask(umask)) if umask is not None else None
        self.process = subprocess.Popen(as_user(uid, [*COMMAND, *args]), cwd=cwd, env=environment,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        preexec_fn=preexec)
        deadline = time.monotonic() + 30
        while not (self.folder / "paused").exists():
            if self.process.poll() is not None:
                self.finish()
                test.fail("the command ended without pausing at " + step)
            if time.monotonic() > deadline:
                self.process.kill()
                self.finish()
                test.fail("the command did not pause at " + step)
            time.sleep(0.005)

    def resume(self):
        (self.folder / "resume").touch()
        return self.finish()

    def finish(self):
        stdout, stderr = self.process.communicate(timeout=60)
        shutil.rmtree(self.folder, ignore_errors=True)
        return subprocess.CompletedProcess(self.process.args, self.process.returncode, stdout,
                                           stderr)


class ReadmeFileCase(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory()
        self.tmp = Path(self._tmp.name)
        self.tmp.chmod(0o755)  # other users may enter it
        self.crate = self.tmp / "crate"
        self.crate.mkdir()
        (self.crate / "Cargo.toml").write_text(MANIFEST)
        self.crate.chmod(0o755)

    def tearDown(self):
        for path in self.tmp.rglob("*"):
            if path.is_dir() and not path.is_symlink():
                path.chmod(0o755)
        self._tmp.cleanup()

    def readme(self, data=STALE, name="README.md", folder=None):
        path = (folder or self.crate) / name
        path.write_bytes(data)
        return path

    def names(self, folder=None):
        return sorted(p.name for p in (folder or self.crate).iterdir())

    def assert_error(self, result, message):
        self.assertEqual((result.returncode, result.stdout, comparable(result.stderr)),
                         (1, b"", comparable(("error: " + message + "\n").encode())))


class NotRegularFiles(ReadmeFileCase):
    """Anything but a regular file is refused at once, by --check as by
    --write, and stays as it was."""

    def test_refused_without_waiting(self):
        def fifo(path):
            os.mkfifo(path)

        def fifo_with_a_writer(path):
            os.mkfifo(path)
            # Held open for reading and writing, so that opening it never waits.
            self.addCleanup(os.close, os.open(path, os.O_RDWR | os.O_NONBLOCK))

        def unix_socket(path):
            listener = socket.socket(socket.AF_UNIX)
            listener.bind(str(path))
            self.addCleanup(listener.close)

        cases = [("a directory", lambda p: p.mkdir(), "a directory")]
        if not POSIX:
            print("\nnote: named pipes, sockets and devices are POSIX files; only a directory "
                  "is tried", file=sys.stderr)
        cases += [
            ("a named pipe", fifo, "a named pipe"),
            ("a named pipe with a writer", fifo_with_a_writer, "a named pipe"),
            ("a link to a named pipe", lambda p: (fifo(p.parent / "pipe"), p.symlink_to("pipe")),
             "a named pipe"),
            ("a socket", unix_socket, "a socket"),
            ("a link to a character device", lambda p: p.symlink_to("/dev/null"),
             "a character device"),
        ] if POSIX else []
        for number, (name, make, kind) in enumerate(cases):
            for option in ("--write", "--check"):
                with self.subTest(name, option=option):
                    folder = self.crate / ("%d%s" % (number, option))
                    folder.mkdir()
                    path = folder / "README.md"
                    make(path)
                    # A named pipe without a writer would make an open wait for ever.
                    result = subprocess.run([*COMMAND, option, path.name, str(self.crate)], cwd=folder,
                                            capture_output=True, timeout=10)
                    self.assert_error(result, "Can't open README.md: it is %s, not a regular file"
                                      % kind)
                    self.assertFalse(stat.S_ISREG(os.stat(path).st_mode))
                    self.assertFalse([p for p in folder.iterdir() if "quillmark" in p.name])


@unittest.skipUnless(WINDOWS, "the read-only attribute is Windows'")
class ReadOnlyAttribute(ReadmeFileCase):
    def test_a_read_only_readme_is_refused(self):
        # Wine gives a file without write permission the read-only attribute.
        path = self.readme()
        path.chmod(0o444)
        result = run("--write", "README.md", cwd=self.crate)
        self.assert_error(result, "Can't write README.md: " + ACCESS_DENIED)
        self.assertEqual(path.read_bytes(), STALE)
        self.assertEqual(self.names(), ["Cargo.toml", "README.md"])


@unittest.skipUnless(WINDOWS, "an open file keeps other processes out on Windows only")
class HeldOpen(ReadmeFileCase):
    """Another program holds the README open (an editor, an indexer, a virus
    scanner): the update fails as Rust's std::fs would, and writes nothing."""

    @contextlib.contextmanager
    def held(self, path, share):
        """`path` kept open by another process, sharing only `share` with others."""
        holder = subprocess.Popen([*COMMAND[:-1], os.environ["QUILLMARK_HOLD_OPEN"], str(path),
                                   share], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            yield
        finally:
            holder.communicate(timeout=60)

    def test_the_update_fails_as_rust_reports_it(self):
        cases = [
            # Readable, but neither writable nor deletable: the rename is refused.
            ("read", "Can't write README.md: "
             'Os { code: 5, kind: PermissionDenied, message: "Access is denied." }'),
            # Not even readable.
            ("none", "Can't open README.md: "
             'Os { code: 32, kind: Uncategorized, message: "The process cannot access the file '
             'because it is being used by another process." }'),
        ]
        for share, message in cases:
            with self.subTest(share=share):
                path = self.readme()
                with self.held(path, share):
                    self.assert_error(run("--write", "README.md", cwd=self.crate), message)
                    self.assertEqual(path.read_bytes(), STALE)
                    self.assertEqual(self.names(), ["Cargo.toml", "README.md"])
                self.assertEqual(run("--write", "README.md", cwd=self.crate).returncode, 0)
                self.assertEqual(path.read_bytes(), UPDATED)


@unittest.skipUnless(POSIX, "modes, owners and folders a user cannot write to")
class Permissions(ReadmeFileCase):
    def user(self):
        """A user other than root to run as: VICTIM when running as root,
        otherwise the current user (None)."""
        return VICTIM if IS_ROOT else None

    def own(self, *paths):
        if IS_ROOT:
            for path in paths:
                os.chown(path, VICTIM, VICTIM)

    @unittest.skipIf(IS_ROOT and not CAN_SWITCH_USERS, "needs setpriv to run as a user, not root")
    def test_a_readme_the_user_may_not_write_is_refused(self):
        # As `cp` onto it would be: the folder would allow the rename.
        path = self.readme()
        self.own(self.crate, path)
        path.chmod(0o444)
        result = run("--write", "README.md", cwd=self.crate, uid=self.user())
        self.assert_error(result, "Can't write README.md: " + PERMISSION_DENIED)
        self.assertEqual(path.read_bytes(), STALE)
        # --check needs no more than reading it.
        check = run("--check", "README.md", cwd=self.crate, uid=self.user())
        self.assertEqual(check.returncode, 1)
        self.assertIn(b"out of date", check.stderr)

    @unittest.skipUnless(IS_ROOT, "only root may write a file without write permission")
    def test_root_writes_a_read_only_readme_as_cp_does(self):
        path = self.readme()
        path.chmod(0o444)
        self.assertEqual(run("--write", "README.md", cwd=self.crate).returncode, 0)
        self.assertEqual(path.read_bytes(), UPDATED)
        self.assertEqual(stat.S_IMODE(path.stat().st_mode), 0o444)

    @unittest.skipIf(IS_ROOT and not CAN_SWITCH_USERS, "needs setpriv to run as a user, not root")
    def test_a_folder_the_user_may_not_write_to_is_named(self):
        path = self.readme()
        self.own(path)
        folder = self.crate
        if not IS_ROOT:
            folder.chmod(0o555)
        result = run("--write", "README.md", cwd=folder, uid=self.user())
        self.assert_error(result, "Can't write README.md: can't create a file in its folder %s: %s"
                          % (os.path.realpath(folder), PERMISSION_DENIED))
        self.assertEqual(path.read_bytes(), STALE)

    @unittest.skipUnless(IS_ROOT, "needs root to give files to other users")
    def test_owner_and_group_are_kept_when_the_process_may_set_them(self):
        # Root keeps both; a user keeps the owner, and falls back to a group
        # of its own when the README's is not (which is no failure), a group
        # that gets no more than every user gets.
        path = self.readme()
        os.chown(path, VICTIM, OTHER)
        path.chmod(0o640)
        self.assertEqual(run("--write", "README.md", cwd=self.crate).returncode, 0)
        status = path.stat()
        self.assertEqual((status.st_uid, status.st_gid, stat.S_IMODE(status.st_mode)),
                         (VICTIM, OTHER, 0o640))
        self.assertEqual(path.read_bytes(), UPDATED)
        if not CAN_SWITCH_USERS:
            return
        path.write_bytes(STALE)
        os.chown(self.crate, VICTIM, VICTIM)
        result = run("--write", "README.md", cwd=self.crate, uid=VICTIM)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        status = path.stat()
        self.assertEqual((status.st_uid, status.st_gid, stat.S_IMODE(status.st_mode)),
                         (VICTIM, VICTIM, 0o600))

def attribute_tools_missing():
    missing = [tool for tool in ("setfacl", "getfacl", "setfattr", "getfattr")
               if shutil.which(tool) is None]
    return missing and "needs %s (Debian's acl and attr packages)" % ", ".join(missing)


@unittest.skipUnless(LINUX, "access control lists and extended attributes as Linux keeps them")
@unittest.skipIf(attribute_tools_missing(), attribute_tools_missing())
class Attributes(ReadmeFileCase):
    """What --write keeps of a README besides its content, mode and owner:
    its extended attributes, the access control list among them, and what it
    does when the group cannot be kept."""

    def setUp(self):
        super().setUp()
        # The test's folder must take both, or there is nothing to see.
        probe = self.tmp / "probe"
        probe.write_bytes(b"")
        for command in (["setfacl", "-m", "u:%d:r" % OTHER], ["setfattr", "-n", "user.probe"]):
            tried = subprocess.run([*command, probe.name], cwd=self.tmp, capture_output=True)
            if tried.returncode != 0:
                self.skipTest("the file system of %s refuses `%s`: %s"
                              % (self.tmp, " ".join(command), tried.stderr.decode().strip()))
        probe.unlink()

    def folder(self, name, default_acl=None):
        folder = self.crate / name
        folder.mkdir()
        (folder / "Cargo.toml").write_text(MANIFEST)
        if default_acl:
            self.tool("setfacl", "-d", "-m", default_acl, folder)
        return folder

    def tool(self, *command):
        result = subprocess.run([str(part) for part in command], capture_output=True)
        self.assertEqual(result.returncode, 0, (command, result.stderr))
        return result.stdout.decode()

    def attributes(self, path):
        """The mode, the ACL and every extended attribute the process may read."""
        dump = self.tool("getfattr", "--absolute-names", "-d", "-m", "-", "-e", "hex", path)
        return (oct(stat.S_IMODE(path.stat().st_mode)), self.tool("getfacl", "-c", "-n", path),
                [line for line in dump.splitlines() if not line.startswith("# file:")])

    def test_kept_exactly(self):
        secret = OTHER + 1  # a group that no user is in
        cases = [
            # (case, the folder's default ACL, the README's mode, its setfacl, its attributes)
            ("a named user's entry", None, 0o644, "u:%d:rw" % OTHER, {}),
            ("a mask narrower than the named entries", None, 0o600,
             "u:%d:rwx,g:%d:rw,m::r" % (OTHER, secret), {}),
            ("user attributes, one empty", None, 0o644, None,
             {"user.note": "kept", "user.empty": None}),
            # The new file is made in the folder, which gives it its default ACL.
            ("no ACL, in a folder whose default ACL names a user", "u:%d:r" % OTHER, 0o640,
             None, {}),
            ("an ACL of its own, in a folder with a default ACL", "u:%d:r" % OTHER, 0o640,
             "g:%d:rw" % secret, {"user.note": "kept"}),
        ]
        if IS_ROOT:
            cases.append(("a trusted attribute, for root", None, 0o644, None,
                          {"trusted.note": "kept"}))
        for number, (case, default_acl, mode, acl, attributes) in enumerate(cases):
            with self.subTest(case):
                folder = self.folder(str(number), default_acl)
                path = self.readme(folder=folder)
                self.tool("setfacl", "-b", path)  # as if made elsewhere, then moved in
                path.chmod(mode)
                if acl:
                    self.tool("setfacl", "-m", acl, path)
                for name, value in attributes.items():
                    self.tool("setfattr", "-n", name, *(["-v", value] if value else []), path)
                before = self.attributes(path)
                result = run("--write", "README.md", cwd=folder)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(path.read_bytes(), UPDATED)
                self.assertEqual(self.attributes(path), before)

    @unittest.skipUnless(shutil.which("strace"), "needs strace to make setting attributes fail")
    def test_an_acl_that_cannot_be_copied_fails_the_update(self):
        # Every attribute that the new file would get is refused as by a file
        # system without them: the others are left out, the ACL is not.
        strace = ["strace", "-qq", "-o", os.devnull, "-e", "trace=fsetxattr",
                  "-e", "inject=fsetxattr:error=EOPNOTSUPP", "--"]
        if subprocess.run([*strace, "true"], capture_output=True).returncode != 0:
            self.skipTest("strace can't trace here")
        # LeakSanitizer, in a sanitized build, can't run under a tracer.
        untraced_leaks = dict(os.environ, ASAN_OPTIONS=":".join(
            filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"])))
        for case, acl in (("with an ACL", "u:%d:rw" % OTHER), ("with user attributes only", None)):
            with self.subTest(case):
                folder = self.folder(case.replace(" ", "-"))
                path = self.readme(folder=folder)
                self.tool("setfattr", "-n", "user.note", "-v", "lost", path)
                if acl:
                    self.tool("setfacl", "-m", acl, path)
                before = self.attributes(path)
                result = subprocess.run([*strace, *COMMAND, "--write", "README.md"], cwd=folder,
                                        capture_output=True, timeout=60, env=untraced_leaks)
                if acl:
                    self.assert_error(result, "Can't write README.md: can't copy its access "
                                      "control list to the new file: Os { code: 95, kind: "
                                      'Unsupported, message: "Operation not supported" }; '
                                      "nothing was written")
                    self.assertEqual((path.read_bytes(), self.attributes(path)), (STALE, before))
                else:
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    self.assertEqual(path.read_bytes(), UPDATED)
                    self.assertNotIn("user.note", str(self.attributes(path)))
                self.assertEqual(self.names(folder), ["Cargo.toml", "README.md"])

    @unittest.skipUnless(CAN_SWITCH_USERS, "needs root and setpriv to run as a user outside the "
                         "README's group")
    def test_a_group_that_cannot_be_kept_gets_what_others_get(self):
        # The README's owner runs the command, outside the README's group: the
        # new file has the owner's group, which gets no more than every user.
        cases = [
            ("an ACL, whose owning group's entry is cleared", 0o640, "u:%d:r" % OTHER,
             "0o640", "user::rw-\nuser:%d:r--\ngroup::---\nmask::r--\nother::---\n\n" % OTHER),
            ("a README that others may read", 0o644, None,
             "0o644", "user::rw-\ngroup::r--\nother::r--\n\n"),
        ]
        for number, (case, mode, acl, expected_mode, expected_acl) in enumerate(cases):
            with self.subTest(case):
                folder = self.folder(str(number))
                os.chown(folder, VICTIM, VICTIM)
                path = self.readme(folder=folder)
                os.chown(path, VICTIM, OTHER)
                path.chmod(mode)
                if acl:
                    self.tool("setfacl", "-m", acl, path)
                result = run("--write", "README.md", cwd=folder, uid=VICTIM)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(path.stat().st_gid, VICTIM)
                self.assertEqual(self.attributes(path)[:2], (expected_mode, expected_acl))


@unittest.skipUnless(LINUX, "sticky folders and mount namespaces as Linux has them")
class Unreplaceable(ReadmeFileCase):
    """A README that the user may write but that no rename may replace: the
    error's second line says what stands in the way and what to do."""

    NOT_PERMITTED = 'Os { code: 1, kind: PermissionDenied, message: "Operation not permitted" }'
    BUSY = 'Os { code: 16, kind: ResourceBusy, message: "Device or resource busy" }'

    @unittest.skipUnless(CAN_SWITCH_USERS, "needs root and setpriv to give the README and the "
                         "folder to users other than the one who runs the command")
    def test_another_users_readme_in_a_sticky_folder(self):
        path = self.readme()
        os.chown(path, OTHER, OTHER)
        path.chmod(0o666)
        self.crate.chmod(0o1777)
        result = run("--write", "README.md", cwd=self.crate, uid=VICTIM)
        self.assert_error(result, "Can't write README.md: " + self.NOT_PERMITTED + "\n"
                          "  = help: its folder is sticky (as /tmp is), where only the file's "
                          "owner, the folder's owner or root may replace the file; run the "
                          "command as one of them, or on a copy in another folder and `cp` the "
                          "copy back")
        self.assertEqual(path.read_bytes(), STALE)
        self.assertEqual(self.names(), ["Cargo.toml", "README.md"])

    @unittest.skipUnless(IS_ROOT and shutil.which("unshare"),
                         "needs root and unshare to mount a file in a mount namespace of its own")
    def test_a_readme_mounted_on_its_own(self):
        # As a container's single-file volume is: another file bound over it.
        self.readme(b"under the mount\n")
        volume = self.readme(name="volume.md")
        script = 'mount --bind volume.md README.md || exit 99; exec "$@"'
        result = subprocess.run(["unshare", "--mount", "sh", "-c", script, "sh", *COMMAND,
                                 "--write", "README.md"],
                                cwd=self.crate, capture_output=True, timeout=60)
        if result.returncode == 99:
            self.skipTest("cannot mount a file here: %s" % result.stderr.decode().strip())
        self.assert_error(result, "Can't write README.md: " + self.BUSY + "\n"
                          "  = help: the file is a mount point (a file mounted on its own, as a "
                          "container's single-file volume is), which a rename cannot replace; "
                          "mount its folder instead, or run the command where the file is not "
                          "mounted")
        self.assertEqual(volume.read_bytes(), STALE)
        self.assertEqual(self.names(), ["Cargo.toml", "README.md", "volume.md"])


class Links(ReadmeFileCase):
    def test_hard_links_are_split(self):
        path = self.readme()
        os.link(path, self.crate / "LINK.md")
        self.assertEqual(run("--write", "README.md", cwd=self.crate).returncode, 0)
        self.assertEqual(path.read_bytes(), UPDATED)
        self.assertEqual((self.crate / "LINK.md").read_bytes(), STALE)


class Names(ReadmeFileCase):
    def test_a_name_at_the_systems_limit(self):
        # The temporary file's name does not grow with the README's.
        for length in (235, 255):
            with self.subTest(length=length):
                if UNDER_WINE and length > 235:
                    self.skipTest(WINE_LONG_PATHS)
                name = "R" * (length - 3) + ".md"
                path = self.readme(name=name)
                result = run("--write", name, cwd=self.crate)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(path.read_bytes(), UPDATED)
                path.unlink()

    @unittest.skipUnless(POSIX, "Windows names files by their whole path")
    def test_a_folder_whose_path_is_longer_than_the_systems_limit(self):
        # Made, and entered, one step at a time: no call is given the whole path.
        deep = tempfile.mkdtemp(prefix="quillmark-deep-")
        self.addCleanup(shutil.rmtree, deep)
        folder = os.open(deep, os.O_RDONLY)
        self.addCleanup(lambda: os.close(folder))
        for _ in range(24):
            os.mkdir("d" * 200, dir_fd=folder)
            inner = os.open("d" * 200, os.O_RDONLY, dir_fd=folder)
            os.close(folder)
            folder = inner
        readme = os.open("README.md", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=folder)
        os.write(readme, STALE)
        os.close(readme)
        result = subprocess.run([*COMMAND, "--write", "README.md", str(self.crate)],
                                capture_output=True, timeout=60, preexec_fn=lambda: os.fchdir(folder))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        readme = os.open("README.md", os.O_RDONLY, dir_fd=folder)
        self.assertEqual(os.read(readme, 1000), UPDATED)
        os.close(readme)
        self.assertEqual(os.listdir(folder), ["README.md"])

    def test_the_named_temporary_file_of_other_systems(self):
        if not HOOKS:
            self.skipTest("this build has no test hooks")
        env = dict(os.environ, QUILLMARK_TEST_NAMED_TEMPORARY="1")
        # Under Wine, as long a name as Wine's limit on paths lets through.
        length = 235 if UNDER_WINE else 255
        path = self.readme(name="R" * (length - 3) + ".md")
        result = run("--write", path.name, cwd=self.crate, env=env)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(path.read_bytes(), UPDATED)
        self.assertEqual(self.names(), sorted(["Cargo.toml", path.name]))


@unittest.skipUnless(LINUX, "unnamed temporary files are Linux's")
class KilledRuns(ReadmeFileCase):
    def test_a_killed_run_leaves_nothing_behind(self):
        if not HOOKS:
            self.skipTest("this build has no test hooks")
        path = self.readme()
        for step in ("temporary-created", "before-rename"):
            with self.subTest(step):
                paused = Paused(self, step, ["--write", "README.md"], cwd=self.crate)
                paused.process.send_signal(signal.SIGKILL)
                paused.finish()
                self.assertEqual(path.read_bytes(), STALE)
                self.assertEqual(self.names(), ["Cargo.toml", "README.md"])


@unittest.skipUnless(HOOKS, "this build has no test hooks")
class Races(ReadmeFileCase):
    """Another program changes the README, or moves its folder, while the
    command reads or replaces it."""

    def test_a_change_during_the_read_fails_it(self):
        cases = [
            ("a line appended", STALE, STALE + b"more\n"),
            # An editor that saves in place truncates the file, then writes it.
            ("an editor's save, the read between its truncation and its write", b"", STALE),
        ]
        for name, before, after in cases:
            for option in ("--write", "--check"):
                with self.subTest(name, option=option):
                    path = self.readme(before)
                    paused = Paused(self, "after-read", [option, "README.md"], cwd=self.crate)
                    with open(path, "ab") as file:
                        file.write(after[len(before):])
                    result = paused.resume()
                    self.assert_error(result, "Can't open README.md: " + CHANGED_WHILE_READ)
                    self.assertEqual(path.read_bytes(), after)
                    self.assertEqual(self.names(), ["Cargo.toml", "README.md"])

    @unittest.skipUnless(POSIX, "a change time that no user can set is POSIX's")
    def test_a_rewrite_in_place_that_keeps_size_and_times(self):
        path = self.readme()
        status = path.stat()
        paused = Paused(self, "before-rename", ["--write", "README.md"], cwd=self.crate)
        rewritten = STALE.replace(b"old", b"mid")
        with open(path, "r+b") as file:
            file.write(rewritten)
        os.utime(path, ns=(status.st_atime_ns, status.st_mtime_ns))
        self.assertEqual((path.stat().st_size, path.stat().st_mtime_ns),
                         (status.st_size, status.st_mtime_ns))
        result = paused.resume()
        self.assert_error(result, "Can't write README.md: " + CHANGED)
        self.assertEqual(path.read_bytes(), rewritten)
        self.assertEqual(self.names(), ["Cargo.toml", "README.md"])

    @unittest.skipUnless(POSIX, "symbolic links to folders, made by any user")
    def test_the_folder_swapped_for_a_link_after_the_readme_is_opened(self):
        # Whoever may write to the folder's parent, and holds a hard link of
        # the README in a folder of their own, moves the folder away and puts
        # a link to their own in its place: the update still goes to the
        # README read, in the folder it was found in.
        parent = self.tmp / "parent"
        (parent / "project").mkdir(parents=True)
        (parent / "trap").mkdir()
        path = self.readme(folder=parent / "project")
        os.link(path, parent / "trap" / "README.md")
        paused = Paused(self, "before-replace", ["--write", str(path), str(self.crate)],
                        cwd=self.tmp)
        (parent / "project").rename(parent / "moved")
        (parent / "project").symlink_to("trap")
        result = paused.resume()
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual((parent / "moved" / "README.md").read_bytes(), UPDATED)
        self.assertEqual((parent / "trap" / "README.md").read_bytes(), STALE)
        self.assertEqual(self.names(parent / "moved"), ["README.md"])
        self.assertEqual(self.names(parent / "trap"), ["README.md"])


@unittest.skipUnless(CAN_SWITCH_USERS,
                     "needs root and setpriv to run a Linux binary as two other users")
@unittest.skipUnless(HOOKS, "this build has no test hooks")
class AnotherUser(ReadmeFileCase):
    """Another local user who may write into the README's folder acts while
    the README's owner updates it."""

    def setUp(self):
        super().setUp()
        self.shared = self.tmp / "shared"
        self.shared.mkdir()
        self.shared.chmod(0o777)
        (self.shared / "Cargo.toml").write_text(MANIFEST)
        self.home = self.tmp / "home"
        self.home.mkdir()
        os.chown(self.home, VICTIM, VICTIM)
        self.home.chmod(0o700)

    def test_a_link_put_in_place_of_the_readme_after_the_read(self):
        profile = self.home / "profile"
        profile.write_bytes(b"export PATH=/usr/bin\n")
        os.chown(profile, VICTIM, VICTIM)
        path = self.readme(folder=self.shared)
        os.chown(path, VICTIM, VICTIM)
        paused = Paused(self, "before-rename", ["--write", "README.md"], cwd=self.shared,
                        uid=VICTIM)
        swap = subprocess.run(as_user(OTHER, ["sh", "-c", "ln -s ../home/profile link && "
                                              "mv -f link README.md"]),
                              cwd=self.shared, capture_output=True, timeout=60)
        self.assertEqual(swap.returncode, 0, swap.stderr)
        result = paused.resume()
        self.assert_error(result, "Can't write README.md: " + CHANGED)
        self.assertEqual(profile.read_bytes(), b"export PATH=/usr/bin\n")
        self.assertTrue(path.is_symlink())
        self.assertEqual(self.names(self.shared), ["Cargo.toml", "README.md"])

    def test_the_new_content_is_the_owners_alone_until_renamed(self):
        # With the loosest umask, and a named temporary file that others can
        # find in the folder: they can neither read nor write it.
        env = dict(os.environ, QUILLMARK_TEST_NAMED_TEMPORARY="1")
        path = self.readme(folder=self.shared)
        os.chown(path, VICTIM, VICTIM)
        path.chmod(0o600)
        for step in ("temporary-created", "before-rename"):
            with self.subTest(step):
                path.write_bytes(STALE)
                paused = Paused(self, step, ["--write", "README.md"], cwd=self.shared,
                                uid=VICTIM, env=env, umask=0)
                temporary = [p for p in self.shared.iterdir() if p.name.startswith(".quillmark-")]
                self.assertEqual(len(temporary), 1)
                status = temporary[0].stat()
                self.assertEqual((status.st_uid, stat.S_IMODE(status.st_mode)), (VICTIM, 0o600))
                for mode in ("rb", "r+b"):
                    attempt = subprocess.run(
                        as_user(OTHER, [sys.executable, "-c",
                                        "import sys; open(sys.argv[1], sys.argv[2])",
                                        str(temporary[0]), mode]),
                        capture_output=True, timeout=60)
                    self.assertNotEqual(attempt.returncode, 0, mode)
                    self.assertIn(b"PermissionError", attempt.stderr)
                result = paused.resume()
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                status = path.stat()
                self.assertEqual((status.st_uid, stat.S_IMODE(status.st_mode)), (VICTIM, 0o600))
                self.assertEqual(path.read_bytes(), UPDATED)


@unittest.skipIf(os.environ.get("QUILLMARK_SANITIZED") == "1",
                 "the sanitizers' own memory would hide the README's")
@unittest.skipUnless(LINUX, "reads the peak memory of a Linux process through wait4")
class Memory(ReadmeFileCase):
    SIZE = 10 * 1024 * 1024

    def peak(self, *args):
        """The peak resident memory of one run, in bytes."""
        process = subprocess.Popen([*COMMAND, *args], cwd=self.crate, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        _, _, usage = os.wait4(process.pid, 0)
        process.returncode = 0
        return usage.ru_maxrss * 1024

    def test_peak_memory_stays_within_three_times_the_readme(self):
        n = self.SIZE
        marker_lines = (START + "\n").encode()
        cases = [
            ("blank lines in the section", START + "\n" + "\n" * n + END + "\n"),
            ("blank lines around the section", "\n" * (n // 2) + START + "\n" + END + "\n" +
             "\n" * (n // 2)),
            ("CR LF lines in the section", START + "\r\n" + "x\r\n" * (n // 3) + END + "\r\n"),
            ("one long line", "a" * n + "\n" + START + "\n" + END + "\n"),
            ("markers in a code block", "```\n" + (START + "\n") * (n // len(marker_lines)) +
             "```\n" + START + "\n" + END + "\n"),
        ]
        for option in ("--check", "--write"):
            self.readme((START + "\n" + END + "\n").encode(), "EMPTY.md")
            base = self.peak(option, "EMPTY.md")
            for name, text in cases:
                with self.subTest(name, option=option):
                    data = text.encode()
                    self.readme(data, "BIG.md")
                    extra = self.peak(option, "BIG.md") - base
                    self.assertLessEqual(extra, 3 * len(data),
                                         "%.1f times the README" % (extra / len(data)))


if __name__ == "__main__":
    harness.main()
