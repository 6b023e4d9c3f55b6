//! Builds the C++ core (`src/**/*.cpp`) into `libtavrin_core.a` and links it,
//! together with the C++ standard library, into the proc-macro crate.
//!
//! Standard library only, so that the crate builds offline with no registry
//! crate. Sources compile in parallel, in bundles of several sources (one
//! bundle per compiler that cargo's -j lets run); an object is rebuilt only when one of its sources, one
//! of the headers they include (from the compiler's depfile) or the compile
//! command changed.
//!
//! Environment: `CXX` (default `c++`), `CXXFLAGS` (appended to ours), `AR`
//! (default `ar`), `TAVRIN_CXXSTDLIB` (the C++ standard library to link, e.g.
//! `stdc++` or `c++`; empty links none).

use std::env;
use std::ffi::OsString;
use std::fs::{self, File};
use std::io::ErrorKind;
use std::path::{Path, PathBuf};
use std::process::{self, Child, Command, Stdio};
use std::thread;
use std::time::{Duration, SystemTime};

const INSTALL_HINT: &str = "tavrin_derive needs a C++17 compiler: install g++ or clang \
                            (e.g. `apt-get install g++`), or set CXX to one";

fn main() {
    let manifest_dir = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR"));
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR"));
    let src_dir = manifest_dir.join("src");

    println!("cargo:rerun-if-changed=build.rs");
    for var in ["CXX", "CXXFLAGS", "AR", "TAVRIN_CXXSTDLIB"] {
        println!("cargo:rerun-if-env-changed={var}");
    }

    let mut sources = Vec::new();
    let mut watched = Vec::new();
    collect(&src_dir, &mut sources, &mut watched);
    sort_paths(&mut sources);
    sort_paths(&mut watched);
    // The directories too, so that an added or removed file triggers a rebuild.
    for path in &watched {
        println!("cargo:rerun-if-changed={}", path.display());
    }
    if sources.is_empty() {
        fail(&format!("tavrin_derive: no C++ sources found under {}", src_dir.display()));
    }

    let cxx = env::var_os("CXX").filter(|v| !v.is_empty()).unwrap_or_else(|| "c++".into());
    check_compiler(&cxx);

    // -O1: as fast a core as -O2 on the benchmarks, and a quicker build.
    let mut flags: Vec<String> = ["-std=c++17", "-O1", "-g0", "-fPIC", "-fvisibility=hidden"]
        .iter()
        .map(|s| s.to_string())
        .collect();
    flags.push(format!("-I{}", src_dir.display()));
    if let Ok(extra) = env::var("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(str::to_string));
    }

    let obj_dir = out_dir.join("obj");
    fs::create_dir_all(&obj_dir).unwrap_or_else(|e| fail(&format!("tavrin_derive: cannot create {}: {e}", obj_dir.display())));

    // Sources compile in bundles, one per compiler running at once: a bundle
    // is a file that includes several sources, so the standard headers and
    // the templates they share are compiled once per bundle rather than once
    // per source, which is most of what the core costs to build. A bundle
    // that does not compile as one (two sources defining one internal name)
    // falls back to its sources one by one.
    let bundles = bundle(&sources, threads().min(sources.len()));
    let mut jobs = Vec::new();
    for (k, members) in bundles.into_iter().enumerate() {
        let unity = obj_dir.join(format!("bundle-{k}.cpp"));
        let mut text = String::new();
        for m in &members {
            text.push_str(&format!("#include \"{}\"\n", m.display()));
        }
        if fs::read_to_string(&unity).ok().as_deref() != Some(text.as_str()) {
            fs::write(&unity, &text).unwrap_or_else(|e| fail(&format!("tavrin_derive: cannot write {}: {e}", unity.display())));
        }
        jobs.push(Job::new(unity.clone(), unity.with_extension("o"), members));
    }

    let mut objects: Vec<PathBuf> = Vec::new();
    let mut singles = Vec::new();
    let failed = compile_all(&cxx, &flags, &jobs);
    for (i, job) in jobs.into_iter().enumerate() {
        if !failed.iter().any(|f| f.0 == i) {
            objects.push(job.obj);
            continue;
        }
        for src in job.members {
            let rel = src.strip_prefix(&src_dir).unwrap_or(&src);
            // Flattened, so that two sources with one file name in different
            // folders stay two archive members.
            let mut stem = String::new();
            for c in rel.with_extension("").iter() {
                if !stem.is_empty() {
                    stem.push('-');
                }
                stem.push_str(&c.to_string_lossy());
            }
            let obj = obj_dir.join(format!("{stem}.o"));
            singles.push(Job::new(src.clone(), obj, vec![src]));
        }
    }
    if !singles.is_empty() {
        let failed = compile_all(&cxx, &flags, &singles);
        if !failed.is_empty() {
            // The first in the order of the jobs, whichever compiler ended first.
            let mut first = 0;
            for k in 1..failed.len() {
                if failed[k].0 < failed[first].0 {
                    first = k;
                }
            }
            let more = match failed.len() {
                1 => String::new(),
                n => format!("\n({} more C++ source(s) failed too)", n - 1),
            };
            fail(&format!("{}{more}", failed[first].1));
        }
        for job in singles {
            objects.push(job.obj);
        }
    }

    let lib = out_dir.join("libtavrin_core.a");
    archive(&lib, &objects);

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static=tavrin_core");
    if let Some(stdlib) = cxx_stdlib() {
        println!("cargo:rustc-link-lib=dylib={stdlib}");
    }
}

struct Job {
    src: PathBuf,
    obj: PathBuf,
    dep: PathBuf,
    cmd: PathBuf,
    /// What the compiler printed.
    log: PathBuf,
    /// The sources a bundle includes.
    members: Vec<PathBuf>,
}

impl Job {
    fn new(src: PathBuf, obj: PathBuf, members: Vec<PathBuf>) -> Job {
        Job { src, dep: obj.with_extension("d"), cmd: obj.with_extension("cmd"), log: obj.with_extension("log"), obj, members }
    }
}

/// How many compilers to run at once: the cores, capped by cargo's -j.
fn threads() -> usize {
    let cores = thread::available_parallelism().map(|n| n.get()).unwrap_or(1);
    let limit = env::var("NUM_JOBS").ok().and_then(|n| n.parse().ok()).unwrap_or(cores);
    cores.min(limit).max(1)
}

/// The sources in `n` bundles of about equal cost to compile, costliest
/// sources first, each bundle in path order.
fn bundle(sources: &[PathBuf], n: usize) -> Vec<Vec<PathBuf>> {
    let mut costed: Vec<(usize, &PathBuf)> = Vec::new();
    for s in sources {
        costed.push((fs::read(s).map(|text| compile_cost(&text)).unwrap_or(0), s));
    }
    for i in 1..costed.len() {
        let mut j = i;
        while j > 0 && (costed[j].0, costed[j - 1].1) > (costed[j - 1].0, costed[j].1) {
            costed.swap(j, j - 1);
            j -= 1;
        }
    }
    let mut bundles: Vec<(usize, Vec<PathBuf>)> = vec![(0, Vec::new()); n.max(1)];
    for (cost, src) in costed {
        let mut lightest = 0;
        for k in 1..bundles.len() {
            if bundles[k].0 < bundles[lightest].0 {
                lightest = k;
            }
        }
        bundles[lightest].0 += cost;
        bundles[lightest].1.push(src.clone());
    }
    let mut out = Vec::new();
    for (_, mut members) in bundles {
        if !members.is_empty() {
            sort_paths(&mut members);
            out.push(members);
        }
    }
    out
}

/// What a source costs to compile, roughly, in calls: each call (a name
/// followed by `(`) counts one, a `TVR_` macro (a Result checked, its value
/// moved, an early return) eight and a mention of `TokenStream` (a stream
/// made, moved and freed) four; comments and literals count nothing. This
/// follows the measured costs of the sources much better than their sizes,
/// as comments make up much of some and the token streams most of the code
/// the compiler generates.
fn compile_cost(text: &[u8]) -> usize {
    let is_word = |c: u8| c.is_ascii_alphanumeric() || c == b'_';
    let mut cost = 0;
    let mut i = 0;
    while i < text.len() {
        let c = text[i];
        let next = text.get(i + 1).copied();
        if c == b'/' && next == Some(b'/') {
            while i < text.len() && text[i] != b'\n' {
                i += 1;
            }
        } else if c == b'/' && next == Some(b'*') {
            i += 2;
            while i < text.len() && !(text[i] == b'*' && text.get(i + 1) == Some(&b'/')) {
                i += 1;
            }
            i += 2;
        } else if c == b'"' || c == b'\'' {
            i += 1;
            while i < text.len() && text[i] != c && text[i] != b'\n' {
                i += if text[i] == b'\\' { 2 } else { 1 };
            }
            i += 1;
        } else if is_word(c) {
            let start = i;
            while i < text.len() && is_word(text[i]) {
                i += 1;
            }
            let word = &text[start..i];
            if word.starts_with(b"TVR_") {
                cost += 8;
            } else if word == b"TokenStream" {
                cost += 4;
            }
            let mut j = i;
            while j < text.len() && text[j].is_ascii_whitespace() {
                j += 1;
            }
            if text.get(j) == Some(&b'(') {
                cost += 1;
            }
        } else {
            i += 1;
        }
    }
    cost
}

/// Sorts paths: an insertion sort, as the lists are short and the standard
/// library's sorts cost more to compile than this script takes to run.
fn sort_paths(paths: &mut [PathBuf]) {
    for i in 1..paths.len() {
        let mut j = i;
        while j > 0 && paths[j] < paths[j - 1] {
            paths.swap(j, j - 1);
            j -= 1;
        }
    }
}

/// Gathers the `.cpp` sources to compile and every C++ file (and folder) to
/// watch for changes, walking with an explicit stack.
fn collect(root: &Path, sources: &mut Vec<PathBuf>, watched: &mut Vec<PathBuf>) {
    let mut stack = vec![root.to_path_buf()];
    while let Some(dir) = stack.pop() {
        watched.push(dir.clone());
        let entries = match fs::read_dir(&dir) {
            Ok(entries) => entries,
            Err(e) => fail(&format!("tavrin_derive: cannot read {}: {e}", dir.display())),
        };
        for entry in entries.flatten() {
            let path = entry.path();
            if path.is_dir() {
                stack.push(path);
                continue;
            }
            match path.extension().and_then(|e| e.to_str()) {
                Some("cpp") => {
                    watched.push(path.clone());
                    sources.push(path);
                }
                Some("hpp") | Some("h") => watched.push(path),
                _ => {}
            }
        }
    }
}

fn check_compiler(cxx: &OsString) {
    match Command::new(cxx).arg("--version").output() {
        Ok(out) if out.status.success() => {}
        Ok(out) => fail(&format!(
            "{INSTALL_HINT}.\n`{} --version` failed:\n{}",
            cxx.to_string_lossy(),
            String::from_utf8_lossy(&out.stderr)
        )),
        Err(e) if e.kind() == ErrorKind::NotFound => {
            fail(&format!("{INSTALL_HINT} (`{}` was not found).", cxx.to_string_lossy()))
        }
        Err(e) => fail(&format!("{INSTALL_HINT} (cannot run `{}`: {e}).", cxx.to_string_lossy())),
    }
}

/// Compiles the jobs, `threads()` compilers at a time; returns those that
/// failed, by index, with their messages.
fn compile_all(cxx: &OsString, flags: &[String], jobs: &[Job]) -> Vec<(usize, String)> {
    let limit = threads();
    let mut running: Vec<(usize, Child, String)> = Vec::new();
    let mut failures = Vec::new();
    let mut next = 0;
    while next < jobs.len() || !running.is_empty() {
        while running.len() < limit && next < jobs.len() {
            match start(cxx, flags, &jobs[next]) {
                Ok(Some((child, line))) => running.push((next, child, line)),
                Ok(None) => {}
                Err(message) => failures.push((next, message)),
            }
            next += 1;
        }
        // The compilers print to files, so none blocks on a full pipe while
        // another is waited for; polling then costs nothing noticeable.
        let mut finished = false;
        let mut k = 0;
        while k < running.len() {
            let status = match running[k].1.try_wait() {
                Ok(None) => {
                    k += 1;
                    continue;
                }
                Ok(Some(status)) => status.success(),
                Err(_) => false,
            };
            finished = true;
            let (i, _, line) = running.swap_remove(k);
            if let Err(message) = finish(&jobs[i], status, &line) {
                failures.push((i, message));
            }
        }
        if !finished && !running.is_empty() {
            thread::sleep(Duration::from_millis(2));
        }
    }
    failures
}

/// Starts the compiler on `job` unless its object is up to date; returns
/// the compiler and its command line.
fn start(cxx: &OsString, flags: &[String], job: &Job) -> Result<Option<(Child, String)>, String> {
    let mut args: Vec<OsString> = Vec::new();
    for f in flags {
        args.push(f.into());
    }
    args.push("-MMD".into());
    args.push("-MF".into());
    args.push(job.dep.clone().into());
    args.push("-c".into());
    args.push(job.src.clone().into());
    args.push("-o".into());
    args.push(job.obj.clone().into());

    let mut line = cxx.to_string_lossy().into_owned();
    for a in &args {
        line.push(' ');
        line.push_str(&a.to_string_lossy());
    }
    if up_to_date(job, &line) {
        return Ok(None);
    }
    let _ = fs::remove_file(&job.cmd);

    let cannot_log = |e: std::io::Error| format!("tavrin_derive: cannot write {}: {e}", job.log.display());
    let log = File::create(&job.log).map_err(cannot_log)?;
    let log2 = log.try_clone().map_err(cannot_log)?;
    let child = Command::new(cxx)
        .args(&args)
        .stdin(Stdio::null())
        .stdout(log)
        .stderr(log2)
        .spawn()
        .map_err(|e| format!("{INSTALL_HINT} (cannot run `{}`: {e}).", cxx.to_string_lossy()))?;
    Ok(Some((child, line)))
}

/// Records a compiler's success (the command that built the object) or
/// returns its failure.
fn finish(job: &Job, success: bool, line: &str) -> Result<(), String> {
    if !success {
        let _ = fs::remove_file(&job.obj);
        return Err(format!(
            "tavrin_derive: the C++ compiler failed on {} (it needs C++17 support; set CXX to \
             choose another compiler).\ncommand: {line}\n{}",
            job.src.display(),
            String::from_utf8_lossy(&fs::read(&job.log).unwrap_or_default())
        ));
    }
    fs::write(&job.cmd, line).map_err(|e| format!("tavrin_derive: cannot write {}: {e}", job.cmd.display()))
}

/// An object is current when it was built by the same command and is newer
/// than every file its depfile lists (the source and the headers it read).
fn up_to_date(job: &Job, command_line: &str) -> bool {
    let Some(obj_time) = mtime(&job.obj) else { return false };
    match fs::read_to_string(&job.cmd) {
        Ok(previous) if previous == command_line => {}
        _ => return false,
    }
    let Ok(depfile) = fs::read_to_string(&job.dep) else { return false };
    let deps = parse_depfile(&depfile);
    !deps.is_empty() && deps.iter().all(|d| mtime(Path::new(d)).is_some_and(|t| t <= obj_time))
}

/// The prerequisites of a make-style depfile (`obj: a.cpp b.hpp \` ...).
fn parse_depfile(text: &str) -> Vec<String> {
    let body = text.replace("\\\r\n", " ").replace("\\\n", " ");
    let Some(colon) = body.find(": ") else { return Vec::new() };
    let mut deps = Vec::new();
    let mut current = String::new();
    let mut chars = body[colon + 2..].chars().peekable();
    while let Some(c) = chars.next() {
        match c {
            '\\' if chars.peek() == Some(&' ') => {
                current.push(' ');
                chars.next();
            }
            c if c.is_whitespace() => {
                if !current.is_empty() {
                    deps.push(std::mem::take(&mut current));
                }
            }
            c => current.push(c),
        }
    }
    if !current.is_empty() {
        deps.push(current);
    }
    deps
}

fn mtime(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}

fn archive(lib: &Path, objects: &[PathBuf]) {
    let ar = env::var_os("AR").filter(|v| !v.is_empty()).unwrap_or_else(|| "ar".into());
    // A fresh archive each time, so that objects of deleted sources do not linger.
    let _ = fs::remove_file(lib);
    let result = Command::new(&ar).arg("crs").arg(lib).args(objects).output();
    match result {
        Ok(out) if out.status.success() => {}
        Ok(out) => fail(&format!(
            "tavrin_derive: `{}` failed to archive the C++ core:\n{}",
            ar.to_string_lossy(),
            String::from_utf8_lossy(&out.stderr)
        )),
        Err(e) => fail(&format!(
            "tavrin_derive needs an archiver for the C++ core: install binutils (e.g. \
             `apt-get install binutils`), or set AR (cannot run `{}`: {e}).",
            ar.to_string_lossy()
        )),
    }
}

/// The C++ standard library to link: `TAVRIN_CXXSTDLIB` if set, else the
/// platform's usual one.
fn cxx_stdlib() -> Option<String> {
    if let Ok(name) = env::var("TAVRIN_CXXSTDLIB") {
        return if name.is_empty() { None } else { Some(name) };
    }
    let os = env::var("CARGO_CFG_TARGET_OS").unwrap_or_default();
    let target_env = env::var("CARGO_CFG_TARGET_ENV").unwrap_or_default();
    match (os.as_str(), target_env.as_str()) {
        (_, "msvc") => None,
        ("macos" | "ios" | "freebsd" | "openbsd" | "android", _) => Some("c++".into()),
        _ => Some("stdc++".into()),
    }
}

fn fail(message: &str) -> ! {
    eprintln!("\nerror: {message}\n");
    process::exit(1);
}
