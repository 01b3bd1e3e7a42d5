set terminal pngcairo size 1440,560 font 'sans,11'
set output 'after.png'
set multiplot layout 1,3 title 'Wall time against n (median; timeout 10 s drawn at the dashed line)'
set logscale y
set format y '10^{%L}'
set grid
set key below horizontal
set xlabel 'n (variables)'
set ylabel 'seconds'
set yrange [1e-3:30]
$d_knapsack_0 << EOD
10 0.00226887
15 0.00226792
20 0.00199822
25 0.00376337
30 0.00546543
35 0.00402353
40 0.00573931
45 0.00725133
50 0.00527655
55 0.0166695
60 0.0181312
EOD
$d_knapsack_1 << EOD
10 0.00363432
15 0.00335559
20 0.00279906
25 0.00703764
30 0.0101565
35 0.00640931
40 0.00523248
45 0.00784591
50 0.00629814
55 0.0128238
60 0.0179724
EOD
$d_knapsack_2 << EOD
10 0.0200578
15 0.0219335
20 0.0931417
25 0.041381
30 0.51282
35 0.0604506
40 0.0578175
45 0.0637775
50 0.0490567
55 0.105383
60 0.0889032
EOD
$d_knapsack_3 << EOD
10 0.00460157
15 0.00566513
20 0.00678212
25 0.00932908
30 0.0242699
35 0.0157288
40 0.0176469
45 0.0271974
50 0.0301533
55 0.0623485
60 0.0515784
EOD
$d_knapsack_4 << EOD
10 0.00836331
15 0.0505709
20 1.01459
25 10
EOD
set title 'knapsack'
plot $d_knapsack_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_knapsack_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_knapsack_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_knapsack_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_knapsack_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'minisat+' noenhanced, 10 with lines dt 2 lc 'black' notitle
$d_covering_0 << EOD
10 0.00213328
15 0.00212838
20 0.00217756
25 0.00250237
30 0.00257162
35 0.00249495
40 0.00318712
45 0.00305814
50 0.00338326
55 0.00421493
60 0.00306399
65 0.00413576
70 0.00502442
75 0.00458682
80 0.00546605
EOD
$d_covering_1 << EOD
10 0.00269182
15 0.00279895
20 0.00301757
25 0.0033587
30 0.00352133
35 0.00341746
40 0.00388114
45 0.00397135
50 0.00451262
55 0.0042523
60 0.00458847
65 0.00410332
70 0.00511333
75 0.00569386
80 0.00686019
EOD
$d_covering_2 << EOD
10 0.0112325
15 0.0161751
20 0.0154986
25 0.0168676
30 0.0225591
35 0.0167712
40 0.0218927
45 0.0182711
50 0.053596
55 0.0145073
60 0.0138098
65 0.0183458
70 0.0588649
75 0.0194601
80 0.0213
EOD
$d_covering_3 << EOD
10 0.00303718
15 0.00395705
20 0.00422819
25 0.00448691
30 0.00446403
35 0.00465675
40 0.00495246
45 0.00522407
50 0.00533384
55 0.00382628
60 0.00453566
65 0.00552704
70 0.00629754
75 0.00505656
80 0.00712384
EOD
$d_covering_4 << EOD
10 0.00298853
15 0.00417596
20 0.00813967
25 0.0235211
30 0.0131173
35 0.0260945
40 0.0374009
45 0.0428301
50 0.0233846
55 0.0804778
60 0.197014
65 0.12477
70 0.411554
75 0.232913
80 0.325355
EOD
set title 'covering'
plot $d_covering_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_covering_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_covering_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_covering_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_covering_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'minisat+' noenhanced, 10 with lines dt 2 lc 'black' notitle
$d_mixed_0 << EOD
10 0.00197521
15 0.0025927
20 0.00429516
25 0.0022533
30 0.476396
EOD
$d_mixed_1 << EOD
10 0.00231283
15 0.0043044
20 0.00693842
25 0.00360723
30 0.1521
EOD
$d_mixed_2 << EOD
10 0.0142845
15 0.150836
20 0.209521
25 0.0248208
30 1.37823
EOD
$d_mixed_3 << EOD
10 0.00339075
15 0.00441475
20 0.00653428
25 0.00498018
30 1.38258
EOD
$d_mixed_4 << EOD
10 0.00394707
15 0.0141566
20 0.0433289
25 0.0445735
30 10
EOD
set title 'mixed'
plot $d_mixed_0 using 1:2 with linespoints lw 2 pt 4 lc rgb '#d62728' title 'zoip' noenhanced, $d_mixed_1 using 1:2 with linespoints lw 2 pt 5 lc rgb '#1f77b4' title 'glpsol' noenhanced, $d_mixed_2 using 1:2 with linespoints lw 2 pt 6 lc rgb '#2ca02c' title 'cbc' noenhanced, $d_mixed_3 using 1:2 with linespoints lw 2 pt 7 lc rgb '#ff7f0e' title 'lp_solve' noenhanced, $d_mixed_4 using 1:2 with linespoints lw 2 pt 8 lc rgb '#9467bd' title 'minisat+' noenhanced, 10 with lines dt 2 lc 'black' notitle
unset multiplot
