// Real DOS. Runs a batch file under DOSBox-X or the newer plain DOSBox of the `emulators`
// package, both compiled to WebAssembly and run in this process, as dosbox.sh runs Debian's
// DOSBox: node emulator.js KERNEL CONF DRIVE_C DRIVE_A SECONDS, KERNEL being dosbox-x or
// dosbox-wasm. The two folders become drives C: and A:, the configuration file's [autoexec]
// is followed by C:\RUN.BAT, and once the batch has written C:\DOSBOX.END (its last line) the
// drives are copied back: what DOS wrote, changed or removed is so in the folders. The
// emulator's console goes to standard output. Ends with 0, with 124 when the batch did not
// end in time, with 1 when the emulator failed.
"use strict";
const fs = require("fs");
const path = require("path");

const [kernel, confFile, driveC, driveA, seconds] = process.argv.slice(2);
const starters = { "dosbox-x": "dosboxXNode", "dosbox-wasm": "dosboxNode" };
if (!starters[kernel] || !driveA) {
  console.error("usage: node emulator.js dosbox-x|dosbox-wasm CONF DRIVE_C DRIVE_A SECONDS");
  process.exit(2);
}
try {
  require("emulators");
} catch {
  console.error("the emulators package is missing: run .ci/prerequisites (npm ci in tests/dosbox)");
  process.exit(1);
}
const emulators = global.emulators;
emulators.pathPrefix = path.join(path.dirname(require.resolve("emulators")), "/");

// The drives lie side by side in the emulator's file system, below DRIVES.
const drives = { C: driveC, A: driveA };
const kEndMark = "DRIVES/C/DOSBOX.END";

// Every file below `folder` as an init file, and every folder below which no file lies, parents
// first. Yes when a file lies below it.
function readFolder(folder, prefix, files, emptyFolders) {
  const at = emptyFolders.length;
  let anyFile = false;
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    const name = prefix + "/" + entry.name;
    if (entry.isDirectory()) {
      anyFile = readFolder(path.join(folder, entry.name), name, files, emptyFolders) || anyFile;
    } else {
      // A small Buffer is a view into a shared pool; the emulator takes the whole pool.
      files.push({ path: name, contents: new Uint8Array(fs.readFileSync(path.join(folder, entry.name))) });
      anyFile = true;
    }
  }
  if (!anyFile) emptyFolders.splice(at, 0, prefix);
  return anyFile;
}

// The files and folders of a tree that fsTree gives, below `prefix`.
function treeEntries(node, prefix, files, folders) {
  for (const child of node.nodes || []) {
    const name = prefix === "" ? child.name : prefix + "/" + child.name;
    if (child.nodes === null) {
      files.push(name);
    } else {
      folders.push(name);
      treeEntries(child, name, files, folders);
    }
  }
}

// Makes each host folder hold what its drive holds now.
async function copyBack(ci) {
  const tree = await ci.fsTree();
  const files = [];
  const folders = [];
  treeEntries(tree, "", files, folders);
  for (const [letter, host] of Object.entries(drives)) {
    const root = "DRIVES/" + letter;
    const inDrive = (name) => name.startsWith(root + "/");
    const seen = new Set();
    for (const folder of folders.filter(inDrive)) {
      const relative = folder.slice(root.length + 1);
      seen.add(relative);
      fs.mkdirSync(path.join(host, relative), { recursive: true });
    }
    for (const file of files.filter(inDrive)) {
      const relative = file.slice(root.length + 1);
      seen.add(relative);
      fs.writeFileSync(path.join(host, relative), await ci.fsReadFile(file));
    }
    removeUnseen(host, "", seen);
  }
}

function removeUnseen(host, prefix, seen) {
  for (const entry of fs.readdirSync(path.join(host, prefix), { withFileTypes: true })) {
    const relative = prefix === "" ? entry.name : prefix + "/" + entry.name;
    if (!seen.has(relative)) {
      fs.rmSync(path.join(host, relative), { recursive: true, force: true });
    } else if (entry.isDirectory()) {
      removeUnseen(host, relative, seen);
    }
  }
}

function dosPath(relative) {
  return relative.replace(/^\//, "").split("/").join("\\");
}

async function main() {
  const files = [];
  const emptyFolders = [];
  for (const [letter, host] of Object.entries(drives)) {
    readFolder(host, "DRIVES/" + letter, files, emptyFolders);
  }
  // The init files hold no folder without a file in it; DOS makes those, on a drive that
  // holds both drives' folders, before C: and A: are mounted.
  const autoexec = ["mount x DRIVES", ...emptyFolders.map((f) => "md X:\\" + dosPath(f.slice(7))),
    "mount -u x", "mount c DRIVES/C", "mount a DRIVES/A", "c:", "RUN.BAT"];
  const conf = fs.readFileSync(confFile, "latin1").replace(/\[autoexec\][^]*$/, "") +
    "[autoexec]\n" + autoexec.join("\n") + "\n";
  let failure = null;
  process.on("uncaughtException", (error) => {
    failure = error;
  });
  process.on("unhandledRejection", (error) => {
    failure = error;
  });
  const ci = await emulators[starters[kernel]]([
    ...files, { dosboxConf: conf, jsdosConf: { version: "8.4.2" } }]);
  ci.events().onStdout((text) => process.stdout.write(text + "\n"));
  let ended = false;
  ci.events().onExit(() => {
    ended = true;
  });
  const deadline = Date.now() + Number(seconds) * 1000;
  let status = 124;
  while (Date.now() < deadline && failure === null && !ended) {
    const files = [];
    treeEntries(await ci.fsTree(), "", files, []);
    if (files.includes(kEndMark)) {
      status = 0;
      break;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  if (failure !== null || ended) {
    console.log(`the emulator failed: ${failure === null ? "it ended" : failure.stack || failure}`);
    status = 1;
  }
  try {
    await copyBack(ci);
  } catch (error) {
    console.log(`the drives could not be copied back: ${error}`);
    status = 1;
  }
  ci.exit().catch(() => {});
  process.exit(status);
}

main().catch((error) => {
  console.log(`the emulator failed: ${error}`);
  process.exit(1);
});
