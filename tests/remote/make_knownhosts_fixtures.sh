#!/usr/bin/env bash
# Reference material of the known-hosts tests, made by OpenSSH's own tools into the folder given:
#  - keys ed_a, ed_b (Ed25519), ec256, ec384 (ECDSA) and rsa: "<name>.pub" as ssh-keygen writes it, and
#    "<name>.fp", its fingerprint as "ssh-keygen -l -E sha256" prints it;
#  - "reference_hosts", a known_hosts file of plain, bracketed, listed and wildcard entries, and
#    "hashed_hosts", the same after "ssh-keygen -H" (which leaves wildcard lines as they are);
#  - "lookups": for each looked-up name and each of the two files, as "ssh-keygen -F NAME -f FILE"
#    answers, a line "NAME FILE found TYPE BASE64" with the key of the entry found, or "NAME FILE missing".
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out"
cd "$out"
ssh-keygen -q -t ed25519 -N '' -C '' -f ed_a
ssh-keygen -q -t ed25519 -N '' -C '' -f ed_b
ssh-keygen -q -t ecdsa -b 256 -N '' -C '' -f ec256
ssh-keygen -q -t ecdsa -b 384 -N '' -C '' -f ec384
ssh-keygen -q -t rsa -b 1024 -N '' -C '' -f rsa
for key in ed_a ed_b ec256 ec384 rsa; do
  ssh-keygen -l -E sha256 -f "$key.pub" | awk '{print $2}' >"$key.fp"
  rm -f "$key"   # only the public halves are needed
done
pub() { cut -d' ' -f1,2 "$1.pub"; }

{
  echo "alpha.example $(pub ed_a)"
  echo "[beta.example]:2222 $(pub ed_a)"
  echo "Gamma.Example,gamma2.example $(pub ec256)"
  echo "*.wild.example,!bad.wild.example $(pub ed_b)"
  echo "ho?t.example $(pub ec384)"
  echo "delta.example $(pub rsa)"
} >reference_hosts
cp reference_hosts hashed_hosts
ssh-keygen -q -H -f hashed_hosts >/dev/null 2>&1
rm -f hashed_hosts.old

: >lookups
for name in alpha.example '[beta.example]:2222' beta.example '[alpha.example]:2222' gamma.example gamma2.example \
            x.wild.example deep.x.wild.example bad.wild.example wild.example host.example hoost.example \
            delta.example epsilon.example; do
  for file in reference_hosts hashed_hosts; do
    if entry=$(ssh-keygen -F "$name" -f "$file" 2>/dev/null | grep -v '^#' | tail -n 1) && [ -n "$entry" ]; then
      echo "$name $file found $(echo "$entry" | cut -d' ' -f2,3)" >>lookups
    else
      echo "$name $file missing" >>lookups
    fi
  done
done
