at 683 cursor 0 12
 README.md        broken-link@  'empty dir'/       notes.txt   src/
 archive.tar.gz   docs/          link-to-readme@   run.sh*
total 16
-rw-r--r-- 1 root root    0   README.md
-rw-r--r-- 1 root root    0   archive.tar.gz
lrwxrwxrwx 1 root root    7   broken-link -> missing
drwxr-xrwx 2 root root 4096   docs
drwxr-xr-x 2 root root 4096  'empty dir'
lrwxrwxrwx 1 root root    9   link-to-readme -> README.md
-rw-r--r-- 1 root root    0   notes.txt
-rwxr-xr-x 1 root root   10   run.sh
drwxr-xr-x 2 root root 4096   src












