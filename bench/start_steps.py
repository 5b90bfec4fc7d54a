#!/usr/bin/env python3
"""Splits the processor time of many runs of a few commands into the steps of a run, from a
profile taken with call graphs: `perf record -e cpu-clock --call-graph dwarf` of the runner
that starts each command, read back with
`perf script --show-task-events -F comm,pid,tid,period,ip,sym`.

usage: perf script ... | start_steps.py NAME...

Each NAME is the program name (as the kernel shows it once the program runs) of one command
the runner started; the table gives, for each, the microseconds of processor time per run
spent in each step, the kernel's share included (system calls, page faults, the loading of the
program), and the number of runs seen. A program that a command starts is its child: its time,
from the start of its execution to its end, is one step of its own, and so is the time that
the child spends between its making and its execution.
"""
import collections
import os
import re
import sys

# Steps in the order the table shows them, each with the frames that name it: a sample
# belongs to the first step of the list whose pattern matches any of its frames. Kernel frames
# count too, so that a system call or a page fault goes to the step that caused it.
STEPS = [
    ("exit", r"^(exit|__run_exit_handlers|_dl_fini|__libc_csu_fini|_IO_cleanup|"
             r"__do_sys_exit_group|do_group_exit|__x64_sys_exit_group|_exit|__GI__exit)$"),
    ("static initialisation", r"^(_GLOBAL__sub_I.*|__static_initialization.*|call_init|"
                              r"__libc_csu_init|frame_dummy|_init)$"),
    ("the C library's processor probe", r"^(init_cpu_features|dl_init_cacheinfo|handle_amd|"
                                        r"handle_intel|update_active|get_extended_indices|"
                                        r"get_common_indices.*|intel_check_word.*)$"),
    ("dynamic loader and relocations", r"^(_dl_start|_dl_start_user|dl_main|_dl_sysdep_start|"
                                       r"_dl_relocate_object|_dl_init)$"),
    ("output", r"(ConsoleOutput::Flush|WriteAllOrEnd|^__GI___libc_write$|^__libc_write$|"
               r"^_IO_.*(write|overflow|flush).*$|^__printf|^printf$|^fwrite$|^puts$|^writev$)"),
    ("wait for the child", r"^(__GI___wait4|__wait4|wait4|__waitpid|waitpid|wait|waitcmd|"
                           r"waitforjob|dowait|waitproc)$"),
    ("spawn", r"(StartChild|^__?vfork$|^_Fork$|^__libc_fork$|^fork$|^__spawni|^posix_spawn|"
              r"IgnoreInterruptsWhileChildRuns|SpawnAndWait|^__clone_internal$|^__spawnix?$)"),
    ("8.3 names handed to the child", r"(ChildEnvironment|ShownNamesRecord)"),
    ("thread starts", r"(^pthread_create|^__pthread_create|create_thread|ReadFilesAhead|"
                      r"SpareCores|AheadReader)"),
    ("FIND's search", r"(FindCommand|SearchNamedFile|LineScanner|^grep|^grepfile$|"
                      r"^grepdesc$|^grepbuf$|^execute$|^Fexecute$)"),
    ("directory listings and the 8.3 view", r"(FindFirst|FindNext|ReadDirectory|DirectoryCache::Read|"
                             r"AssignShortNames|FileSearch|^__getdents|^getdents|readdir)"),
    ("launcher's candidates", r"(RunProgram|TryCandidate|StartRequest|LoadAndExecute|"
                              r"ResolveDosPath|FindOnHostPath|CommandInterpreter|"
                              r"^find_command$|^execvp)"),
    ("environment block", r"(BuildEnvironmentBlock|DosPathValue)"),
    ("8.3 names handed down", r"TakeHandedDownNames"),
    ("current directory", r"(HostWorkingDirectory|^__getcwd|^getcwd)"),
    ("personality's other set-up", r"(PosixServices::PosixServices|DosTrace::DosTrace)"),
    ("tear-down of the run", r"(~PosixServices|~DirectoryCache|~ReadAhead)"),
    ("arguments, nesting and the tool's own logic", r"(^posix::|^toolkit::|^tellexit::|"
                                                    r"^wordhunt::|^main$)"),
    # Of sh and grep, whose functions have no names in their stripped programs, the rest of
    # their work shows here.
    ("the program's other work", r"^(__libc_start_main.*|__libc_start_call_main|_start)$"),
]
CHILD_BEFORE = "the child until it executes (kernel)"
CHILD = "the child program, whole"
EXEC = "execution of the program (kernel)"
OTHER = "other (kernel: scheduling, interrupts)"
WORKER = "other threads of the run"
ORDER = [EXEC] + [name for name, _ in STEPS] + [WORKER, CHILD_BEFORE, CHILD, OTHER]
# START_STEPS_DETAIL=N lists, under the table, the innermost N frames that cost most in each step.
DETAIL = int(os.environ.get("START_STEPS_DETAIL", "0"))
detail = collections.defaultdict(collections.Counter)
COMPILED = [(name, re.compile(pattern)) for name, pattern in STEPS]

HEADER = re.compile(r"^\s*(.+?)\s+(\d+)/(\d+)\s+(\d+)\s*$")
FORK = re.compile(r"PERF_RECORD_FORK\((\d+):(\d+)\):\((\d+):(\d+)\)")
COMM = re.compile(r"PERF_RECORD_COMM exec: (.+?):(\d+)/(\d+)")


def classify(frames):
    for name, pattern in COMPILED:
        if any(pattern.search(frame) for frame in frames):
            return name
    return OTHER


def main():
    wanted = sys.argv[1:]
    parent = {}      # process -> the process that made it
    executed = {}    # process -> the name it executes
    runs = collections.Counter()
    spent = collections.defaultdict(collections.Counter)  # command -> step -> nanoseconds

    def owner(pid):
        """The command a process serves, and 0 when it is that command, 1 or more below it."""
        depth = 0
        while pid is not None:
            if executed.get(pid) in wanted:
                return executed[pid], depth
            pid = parent.get(pid)
            depth += 1
        return None, 0

    header = None
    frames = []
    user = [False]  # whether the sample's frames hold any of the program's own

    def flush():
        if header is None:
            return
        comm, pid, tid, period = header
        name, depth = owner(pid)
        if name is None:
            # The runner's own child before it executes the command: the time belongs to
            # the execution, which names the process only once it has run.
            return
        if depth > 0:
            step = CHILD if pid in executed else CHILD_BEFORE
        elif pid != tid:
            step = WORKER
        elif comm not in wanted:
            step = EXEC
        else:
            step = classify(frames)
            # The kernel's part of the execution, before any of the program's own code.
            if step == OTHER and not user[0] and any("execve" in frame for frame in frames):
                step = EXEC
        spent[name][step] += period
        if DETAIL:
            detail[(name, step)][" < ".join(frames[:DETAIL])] += period

    for line in sys.stdin:
        line = line.rstrip("\n")
        if "PERF_RECORD_" in line:
            fork = FORK.search(line)
            if fork:
                child, parent_pid = int(fork.group(1)), int(fork.group(3))
                if child != parent_pid:
                    parent[child] = parent_pid
                continue
            comm = COMM.search(line)
            if comm:
                pid = int(comm.group(2))
                executed[pid] = comm.group(1)
                if comm.group(1) in wanted:
                    runs[comm.group(1)] += 1
            continue
        match = HEADER.match(line)
        if match:
            flush()
            header = (match.group(1), int(match.group(2)), int(match.group(3)),
                      int(match.group(4)))
            frames = []
            user[0] = False
            continue
        parts = line.split(None, 1)
        if len(parts) == 2:
            symbol, _, place = parts[1].partition(" (")
            frames.append(symbol)
            if "kernel.kallsyms" not in place and "[unknown]" not in place:
                user[0] = True
    flush()

    width = max(len(step) for step in ORDER)
    print("%-*s %s" % (width, "microseconds of processor time per run",
                       " ".join("%14s" % name[:14] for name in wanted)))
    for step in ORDER:
        figures = [spent[name][step] / 1000.0 / max(runs[name], 1) for name in wanted]
        if all(figure < 0.5 for figure in figures):
            continue
        print("%-*s %s" % (width, step, " ".join("%14.0f" % figure for figure in figures)))
    totals = [sum(spent[name].values()) / 1000.0 / max(runs[name], 1) for name in wanted]
    print("%-*s %s" % (width, "total", " ".join("%14.0f" % total for total in totals)))
    print("%-*s %s" % (width, "runs seen", " ".join("%14d" % runs[name] for name in wanted)))
    for (name, step), places in sorted(detail.items()):
        print("\n%s, %s:" % (name, step))
        for place, nanoseconds in places.most_common(8):
            print("  %8.1f  %s" % (nanoseconds / 1000.0 / max(runs[name], 1), place))


if __name__ == "__main__":
    main()
