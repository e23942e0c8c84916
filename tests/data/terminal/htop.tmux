at 2079 cursor 79 23

    0[                            0.0%]   4[                             0.0%]
    1[                            0.0%]   5[                             0.0%]
    2[||||||||||||||||||||||||||100.0%]   6[                             0.0%]
    3[                            0.0%]   7[|||||||||||||||||||||||||||100.0%]
  Mem[|||||||||||||||||||||1019M/23.5G] Tasks: 80, 151 thr, 111 kthr; 3 runnin
  Swp[                           0K/0K] Load average: 3.95 11.22 9.40
                                        Uptime: 00:23:27

  [Main] [I/O]
  PID USER       PRI  NI  VIRT   RES   SHR S  CPU%▽MEM%   TIME+  Command
30018 root        20   0  5884  3812  2936 S   0.0  0.0  0:00.00 tmux -L orvane-
30019 root        20   0  4360  3096  2820 S   0.0  0.0  0:00.00 bash -c sleep 1
30038 root        20   0  5524  4164  3092 R   0.0  0.0  0:00.02 htop -d 600 --n









F1Help  F2Setup F3SearchF4FILTERF5Tree  F6SortByF7Nice -F8Nice +F9Kill  F10Quit
