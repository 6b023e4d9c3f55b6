//! Builds the C++ core (`src/**/*.cpp`) into `libtavrin_core.a` and links it,
//! together with the C++ standard library, into the proc-macro crate.
//!
//! Standard library only, so that the crate builds offline with no registry
//! crate. Sources compile in parallel, in bundles of several sources (one
//! bundle per thread); an object is rebuilt only when one of its sources, one
//! of the headers they include (from the compiler's depfile) or the compile
//! command changed.
//!
//! Environment: `CXX` (default `c++`), `CXXFLAGS` (appended to ours), `AR`
//! (default `ar`), `TAVRIN_CXXSTDLIB` (the C++ standard library to link, e.g.
//! `stdc++` or `c++`; empty links none).

use std::env;
use std::ffi::OsString;
use std::fs;
use std::io::ErrorKind;
use std::path::{Path, PathBuf};
use std::process::{self, Command};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;
use std::time::SystemTime;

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
    sources.sort();
    watched.sort();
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

    // Sources compile in bundles, one per thread: a bundle is a file that
    // includes several sources, so the standard headers and the templates
    // they share are compiled once per bundle rather than once per source,
    // which is most of what the core costs to build. A bundle that does not
    // compile as one (two sources defining one internal name) falls back to
    // its sources one by one.
    let threads = threads().min(sources.len()).max(1);
    let bundles = bundle(&sources, threads);
    let mut jobs = Vec::new();
    for (k, members) in bundles.iter().enumerate() {
        let unity = obj_dir.join(format!("bundle-{k}.cpp"));
        let text: String = members.iter().map(|m| format!("#include \"{}\"\n", m.display())).collect();
        if fs::read_to_string(&unity).ok().as_deref() != Some(text.as_str()) {
            fs::write(&unity, &text).unwrap_or_else(|e| fail(&format!("tavrin_derive: cannot write {}: {e}", unity.display())));
        }
        let obj = unity.with_extension("o");
        jobs.push(Job {
            src: unity,
            dep: obj.with_extension("d"),
            cmd: obj.with_extension("cmd"),
            obj,
            members: members.clone(),
            error: Mutex::new(None),
        });
    }

    let failed = compile_all(&cxx, &flags, &jobs);
    let mut objects: Vec<PathBuf> = Vec::new();
    let mut singles = Vec::new();
    for (i, job) in jobs.iter().enumerate() {
        if !failed.contains(&i) {
            objects.push(job.obj.clone());
            continue;
        }
        for src in &job.members {
            let rel = src.strip_prefix(&src_dir).unwrap_or(src);
            // Flattened, so that two sources with one file name in different
            // folders stay two archive members.
            let stem: Vec<String> = rel.with_extension("").iter().map(|c| c.to_string_lossy().into_owned()).collect();
            let obj = obj_dir.join(format!("{}.o", stem.join("-")));
            singles.push(Job {
                src: src.clone(),
                dep: obj.with_extension("d"),
                cmd: obj.with_extension("cmd"),
                obj,
                members: vec![src.clone()],
                error: Mutex::new(None),
            });
        }
    }
    if !singles.is_empty() {
        let failed = compile_all(&cxx, &flags, &singles);
        if let Some(&first) = failed.iter().min() {
            let more = match failed.len() {
                1 => String::new(),
                n => format!("\n({} more C++ source(s) failed too)", n - 1),
            };
            fail(&format!("{}{more}", singles[first].error.lock().unwrap().take().unwrap_or_default()));
        }
        objects.extend(singles.iter().map(|j| j.obj.clone()));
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
    /// The sources a bundle includes.
    members: Vec<PathBuf>,
    /// Why it failed to compile, once it has.
    error: Mutex<Option<String>>,
}

/// How many compilers to run at once: the cores, capped by cargo's -j.
fn threads() -> usize {
    let cores = thread::available_parallelism().map(|n| n.get()).unwrap_or(1);
    let limit = env::var("NUM_JOBS").ok().and_then(|n| n.parse().ok()).unwrap_or(cores);
    cores.min(limit).max(1)
}

/// The sources in `n` bundles of about equal size, largest sources first,
/// each bundle in path order.
fn bundle(sources: &[PathBuf], n: usize) -> Vec<Vec<PathBuf>> {
    let mut sized: Vec<(u64, &PathBuf)> =
        sources.iter().map(|s| (fs::metadata(s).map(|m| m.len()).unwrap_or(0), s)).collect();
    sized.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let mut bundles: Vec<(u64, Vec<PathBuf>)> = vec![(0, Vec::new()); n];
    for (size, src) in sized {
        let lightest = bundles.iter_mut().min_by_key(|b| b.0).unwrap();
        lightest.0 += size;
        lightest.1.push(src.clone());
    }
    bundles
        .into_iter()
        .filter(|b| !b.1.is_empty())
        .map(|mut b| {
            b.1.sort();
            b.1
        })
        .collect()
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

/// Compiles the jobs on `threads()` threads; returns the indices of those
/// that failed, each with its message kept in the job.
fn compile_all(cxx: &OsString, flags: &[String], jobs: &[Job]) -> Vec<usize> {
    let threads = threads().clamp(1, jobs.len().max(1));
    let next = AtomicUsize::new(0);
    let failures: Mutex<Vec<usize>> = Mutex::new(Vec::new());

    thread::scope(|scope| {
        for _ in 0..threads {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let Some(job) = jobs.get(i) else { break };
                if let Err(message) = compile_one(cxx, flags, job) {
                    *job.error.lock().unwrap() = Some(message);
                    failures.lock().unwrap().push(i);
                }
            });
        }
    });
    failures.into_inner().unwrap()
}

fn compile_one(cxx: &OsString, flags: &[String], job: &Job) -> Result<(), String> {
    let mut args: Vec<OsString> = flags.iter().map(OsString::from).collect();
    args.extend(["-MMD".into(), "-MF".into(), job.dep.clone().into_os_string()]);
    args.extend(["-c".into(), job.src.clone().into_os_string(), "-o".into(), job.obj.clone().into_os_string()]);

    let command_line = {
        let mut line = cxx.to_string_lossy().into_owned();
        for a in &args {
            line.push(' ');
            line.push_str(&a.to_string_lossy());
        }
        line
    };
    if up_to_date(job, &command_line) {
        return Ok(());
    }
    let _ = fs::remove_file(&job.cmd);

    let out = Command::new(cxx)
        .args(&args)
        .output()
        .map_err(|e| format!("{INSTALL_HINT} (cannot run `{}`: {e}).", cxx.to_string_lossy()))?;
    if !out.status.success() {
        let _ = fs::remove_file(&job.obj);
        return Err(format!(
            "tavrin_derive: the C++ compiler failed on {} (it needs C++17 support; set CXX to \
             choose another compiler).\ncommand: {command_line}\n{}{}",
            job.src.display(),
            String::from_utf8_lossy(&out.stdout),
            String::from_utf8_lossy(&out.stderr)
        ));
    }
    fs::write(&job.cmd, command_line).map_err(|e| format!("tavrin_derive: cannot write {}: {e}", job.cmd.display()))?;
    Ok(())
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
